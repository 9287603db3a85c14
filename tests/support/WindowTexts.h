#pragma once
// The seven texts the window takes from the language store, as the tests compare them.
#include "editor/Main.h"

#include <gtest/gtest.h>

#include <vector>

namespace kiv::test {

struct Texts {
    QString notFound, modified, untitled, langCaption, langHeader, tabCaption, tabLabel;
};

inline Texts textsOf(const TMainForm& f) {
    return {f.NotFoundText, f.ModifiedText, f.UntitledText, f.LanguageDlgCaption, f.LanguageGridHeader,
            f.TabDlgCaption, f.TabDlgLabel};
}

inline void expectTexts(const TMainForm& f, const std::vector<const char*>& expected) {
    Texts t = textsOf(f);
    std::vector<QString> actual{t.notFound, t.modified, t.untitled, t.langCaption, t.langHeader, t.tabCaption, t.tabLabel};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i].toStdString(), expected[i]) << "text " << i;
}

inline const std::vector<const char*> English{"Text not found", "Text changed, save?", "New file", "Select Language",
                                       "Language", "Tab Stops", "Tab Step:"};

}  // namespace kiv::test
