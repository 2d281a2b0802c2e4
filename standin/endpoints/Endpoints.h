#pragma once
// One registration function per group of endpoints; RegisterAllEndpoints calls them all.
#include "DataStore.h"
#include "Server.h"

#include <memory>

namespace standin {

void RegisterBasicEndpoints(Server& server);
void RegisterControlEndpoints(Server& server);
// Category list, base archives, update lines and their count.
void RegisterIndexEndpoints(Server& server, std::shared_ptr<DataStore> store);
// File lists, NFO texts and NZB archives of single posts.
void RegisterPostEndpoints(Server& server, std::shared_ptr<DataStore> store);
// Global title search, administrator status, help, spam reports.
void RegisterUserEndpoints(Server& server, std::shared_ptr<DataStore> store);
// Adverts archive and the loader's program and library files.
void RegisterSoftwareEndpoints(Server& server, std::shared_ptr<DataStore> store);

// The two characters the service sends after every zip archive it serves.
inline constexpr const char* kZipTrailer = "\r\n";

} // namespace standin
