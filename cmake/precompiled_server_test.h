// What the server's tests read besides the server's headers: GoogleTest and the HTTP client
// (see precompiled_server.h).
#pragma once

#include "precompiled_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
