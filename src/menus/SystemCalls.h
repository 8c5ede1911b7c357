#pragma once
// What the menus ask of the operating system: quitting the program and opening an
// address with the default handler, through the platform's system bridge when one is
// installed.
#include <string>

namespace vm::SystemCalls {

// Ends the program cleanly at the end of the frame.
void Quit();
// Opens `url` with the system's handler; logs when there is none.
void OpenUrl(const std::string& url);

}  // namespace vm::SystemCalls
