#pragma once
// Module constants: set once, never changed.

#include <QString>
#include <QStringList>
#include <array>

namespace toklo {

constexpr bool DELETE_SETTINGS_DIR = false;
constexpr std::array<int, 2> PREVIEW_IMAGE_DIMENSION{266, 150};
extern const QString ALWAYS_LOAD;
extern const QString LATEST_VERSION_INSTALLED;
// Route discovery asks these two addresses in this order.
QStringList ROUTES();
extern const QString MORVEK_ROUTE;           // name of the variable that holds the endpoint
extern const QString MORVEK_SHOW_WINDOWBAR;  // name of the variable that keeps title bars
constexpr bool PY3 = true;                   // the module is built for interpreters of major version 3

// Build settings (see the README).
QString web_host();         // host[:port] of the maker's web host
QString legacy_host();      // host[:port] of the maker's second web host
QString home_page();         // the maker's home page
QString legacy_endpoint();  // http://<second host>/action_.php

}  // namespace toklo
