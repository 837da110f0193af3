#pragma once
// Opening a web address in the system browser. Only https:// addresses are
// opened: the address goes to xdg-open as its one argument, started directly
// (never through a shell), so no character in it can run anything.
#include <functional>
#include <string>

namespace engine::sdk {

// An https:// address made only of the characters an address may hold unescaped.
bool isOpenableUrl(const std::string& url);

// False when the address is refused or the opener could not be started.
bool openUrl(const std::string& url);

// Replaces the system opener (tests); an empty function restores it.
using UrlOpener = std::function<bool(const std::string&)>;
void setUrlOpener(UrlOpener opener);

}  // namespace engine::sdk
