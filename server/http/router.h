#pragma once

#include "http/request_context.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

enum class HttpMethod { Get, Post };

// Who may call an action: anyone (login and the password recovery), or a subscriber with a
// valid session.
enum class Audience { Anyone, Subscriber };

using Handler = std::function<Reply(RequestContext &)>;

struct Route {
    HttpMethod method;
    Audience audience;
    Handler handler;
};

// The table of scripts and their actions.
class Router {
public:
    void add(const std::string &script, const std::string &action, HttpMethod method, Audience audience,
             Handler handler);

    [[nodiscard]] bool knowsScript(const std::string &script) const;
    [[nodiscard]] const Route *find(const std::string &script, const std::string &action) const;

private:
    std::map<std::string, std::map<std::string, Route>> m_routes;
};

// A handler that calls one action of a script object kept alive by the handler itself.
template<typename Script>
Handler bindAction(std::shared_ptr<Script> script, Reply (Script::*action)(RequestContext &))
{
    return [script = std::move(script), action](RequestContext &request) { return ((*script).*action)(request); };
}
