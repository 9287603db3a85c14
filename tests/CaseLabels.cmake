# Labels the discovered cases of one test program; run by ctest with `area` (unit or widgets)
# and `cases` (the names gtest_discover_tests found) set.
# root: the rows that mount their own file systems or act as other users (skipped without root).
set(root_cases "^(Faults/SaveFaults|SourceKinds|[A-Za-z]*/?SharedFolderAttacks|WorkingCopyRights|TeamFolder[A-Za-z]*)\\.")
# slow: cases that take seconds each (a store written thousands of times, processes killed
# and started again, a 20 MB line laid out, a store held locked until a timeout).
set(slow_cases "^(RegeditRoundTrip\\.EveryExported|SaveCrash\\.|StoreSharing\\.FilesOpenedAndClosed|TextMeasure\\.AnEditedLongLine|MainLanguageTexts\\.AStoreLockedBeforeSeeding)")
foreach(case IN LISTS cases)
  if(case MATCHES "${root_cases}")
    set(speed root)
  elseif(case MATCHES "${slow_cases}")
    set(speed slow)
  else()
    set(speed fast)
  endif()
  set_tests_properties("${case}" PROPERTIES LABELS "${area};${speed}")
endforeach()
