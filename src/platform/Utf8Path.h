#pragma once

#include <string>
#include <string_view>

// Paths travel as UTF-8 text: in settings files, on command lines and through the core. The
// platform layer puts them into the system's own form where it calls the system.

// `name` inside `folder`, joined by the system's separator unless the folder ends in one; just
// `name` when there is no folder.
std::string JoinPath(std::string_view folder, std::string_view name);

// The folder that holds `path` ("/a/b.json" → "/a", "/b.json" → "/"); empty when the path names
// none ("b.json").
std::string ParentFolder(std::string_view path);
