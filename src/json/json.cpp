// Strict JSON reading and compact writing for the client records and command arguments.
#include "json/json.hpp"
