/*
 * Keeps each script's actions in a map of script and then action, each with its method, audience
 * and handler. Lookups return a pointer to the route, or null.
 */
#include "http/router.h"

#include <stdexcept>

void Router::add(const std::string &script, const std::string &action, HttpMethod method, Audience audience,
                 Handler handler)
{
    // Registering the same script and action twice throws instead of replacing the first handler.
    const bool inserted = m_routes[script].emplace(action, Route{method, audience, std::move(handler)}).second;
    if (!inserted)
        throw std::logic_error("action registered twice: " + script + " " + action);
}

bool Router::knowsScript(const std::string &script) const
{
    return m_routes.contains(script);
}

const Route *Router::find(const std::string &script, const std::string &action) const
{
    // Null when either the script or the action is unknown; knowsScript tells the two cases apart.
    const auto scriptRoutes = m_routes.find(script);
    if (scriptRoutes == m_routes.end())
        return nullptr;
    const auto route = scriptRoutes->second.find(action);
    return route == scriptRoutes->second.end() ? nullptr : &route->second;
}
