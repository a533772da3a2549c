// The page's key positions onto the PC key table, and the page's
// keymap.js written from them.
//
// KeyboardEvent.code names a key by its place on a US keyboard whatever the
// layout, as SDL's scan codes do for the window.  keymap.js is not kept in
// the source tree: the web build runs keymap_js (keymap_js_main.cpp, made
// for the build machine) to write it beside the module, from this table,
// the PC key table and the host keys, so that the page and the module
// never disagree on a key's number.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "frontend/common/pc_keys.h"

namespace webfront {

struct DomKey {
    std::string_view code;  // KeyboardEvent.code
    common::PcKey key;
};

// Every KeyboardEvent.code the page takes; a code may share its key with
// another (an older browser's name for it, or an ISO key in the US key's
// place).
std::span<const DomKey> domKeys();

// The PC key at the code; None for a code the page does not take.
common::PcKey pcKeyOfDomCode(std::string_view code);

// The text of keymap.js.
std::string keymapJs();

}  // namespace webfront
