/*
 * Registers every endpoint group on the server; the data-backed groups share one DataStore opened
 * over the server's data folder.
 */
#include "Endpoints.h"

namespace standin {

void RegisterAllEndpoints(Server& server)
{
    auto store = std::make_shared<DataStore>(server.DataFolder());
    RegisterBasicEndpoints(server);
    RegisterControlEndpoints(server);
    RegisterIndexEndpoints(server, store);
    RegisterPostEndpoints(server, store);
    RegisterUserEndpoints(server, store);
    RegisterSoftwareEndpoints(server, store);
}

} // namespace standin
