#include "Endpoints.h"

namespace standin {

void RegisterAllEndpoints(Server& server)
{
    RegisterBasicEndpoints(server);
    RegisterControlEndpoints(server);
}

} // namespace standin
