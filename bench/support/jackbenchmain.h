#pragma once

#include "bench/support/jackserver.h"
#include "bench/support/widgetbenchmain.h"

#include <cstdio>
#include <string>

// The main() of a widget benchmark program that needs MIDI ports: a private JACK server, then
// every registered benchmark. The server is static and made before any MIDI client, so it is
// stopped after the last retired client has gone at exit. *started points at it, or stays null
// (the reason printed) when it could not start.
inline int runWidgetBenchmarksOnJack(int argc, char **argv, const char *loggingRules, JackServer **started)
{
    static JackServer server;
    std::string error;
    if (server.start(argv[0], &error))
        *started = &server;
    else
        std::fprintf(stderr, "%s\n", error.c_str());
    return runWidgetBenchmarks(argc, argv, loggingRules);
}
