#pragma once
// One registration function per group of endpoints; RegisterAllEndpoints calls them all.
#include "Server.h"

namespace standin {

void RegisterBasicEndpoints(Server& server);
void RegisterControlEndpoints(Server& server);

} // namespace standin
