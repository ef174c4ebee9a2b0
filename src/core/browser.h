#pragma once
// Pages opened in the user's default web browser.

#include <QString>

namespace toklo {

// Asks the default web browser to open `address` with the plain open request (no new window is
// asked for). Only http and https addresses are handed on: any other address is written to the
// log and refused. Returns whether the address was handed to the browser; whether the browser
// could open it is not looked at.
bool open_web_page(const QString& address);

}  // namespace toklo
