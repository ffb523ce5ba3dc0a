#pragma once
// Addresses the program ships with. They are kept in this one place so that a
// distributor can change them without touching the code that uses them.

#include <QString>

namespace sitesettings {

// The maker's web site: caption and address of the frame's "?" menu entry, and a
// bookmark of the default archive.
inline QString makerSiteUrl()
{
    return QStringLiteral("https://www.velkona.example/");
}

// The maker's download page, a bookmark of the default archive.
inline QString makerDownloadUrl()
{
    return QStringLiteral("https://www.velkona.example/download/");
}

// The search engine a fresh installation uses for the Search button.
inline QString defaultSearchEngine()
{
    return QStringLiteral("https://duckduckgo.com/");
}

} // namespace sitesettings
