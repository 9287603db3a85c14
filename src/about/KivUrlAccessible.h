#pragma once
// The link label as assistive technology sees it: a link named by its caption, whose
// description is the address it opens, with a press action that opens it.
namespace kiv {

void installKivUrlAccessible();  // once; later calls do nothing

}  // namespace kiv
