/*
 * Takes the calls to four libjack functions, records each one and passes it on to the next
 * definition, which dlsym finds. An open is counted, logged if the environment names a file, held
 * back if asked, and only then forwarded. Closes and port unregistrations record the client's name
 * instead. The JackOpenProbe functions read these records from the test's side, and its hold and
 * release work through the mutex and condition that waiting opens use.
 */
#include "tests/device/jackopenprobe.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<int> g_opens{0};
// Rises after the real call returns, so 3 opens with 2 answered means one is still waiting or
// running.
std::atomic<int> g_opensAnswered{0};
std::atomic<int> g_mainThreadOpens{0};
std::atomic<int> g_activations{0};

// The names of the clients the process closed, and of the clients it unregistered ports from,
// oldest first; never destroyed (see Hold).
struct Closed
{
    std::mutex mutex;
    std::vector<std::string> names;
    std::vector<std::string> unregisteredFrom;
};
Closed &closed()
{
    static Closed *const instance = new Closed;
    return *instance;
}

// Never destroyed: an open held until the process ends still waits on them while the process's
// static objects go, and destroying a condition variable with a waiter blocks for ever.
struct Hold
{
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
};
Hold &hold()
{
    static Hold *const instance = new Hold;
    return *instance;
}

bool onMainThread()
{
    // On Linux the first thread's id equals the process id, so nothing has to be remembered at
    // start-up.
    return pid_t(syscall(SYS_gettid)) == getpid();
}

void logOpen(bool mainThread)
{
    const char *path = std::getenv("TREVALON_TEST_JACK_OPEN_LOG");
    if (!path || !*path)
        return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // This also keeps the lines of two threads apart. It must be released before waitWhileHeld
    // locks the same mutex.
    std::lock_guard<std::mutex> lock(hold().mutex);
    if (FILE *file = std::fopen(path, "a")) {
        std::fprintf(file, "open %lld %s\n", static_cast<long long>(ms),
                     mainThread ? "main" : "other");
        std::fclose(file);
    }
}

void waitWhileHeld()
{
    const char *env = std::getenv("TREVALON_TEST_JACK_OPEN_HOLD");
    // A value beginning with 0 means no hold, as does an empty or unset one.
    const bool heldByEnvironment = env && *env && *env != '0';
    Hold &state = hold();
    std::unique_lock<std::mutex> lock(state.mutex);
    // An open held by the environment waits for the rest of any test run; one held by the test
    // itself at most a minute, so a test that forgets to release it still ends.
    const auto limit = heldByEnvironment ? std::chrono::minutes(10) : std::chrono::minutes(1);
    // Under the environment's hold the condition stays false, so release cannot end the wait.
    // Otherwise it returns at once when nothing is held.
    state.changed.wait_for(lock, limit, [&] { return !heldByEnvironment && !state.held; });
}

template<typename Function>
Function real(const char *name)
{
    // RTLD_NEXT skips the probe's own definition; a plain call would come straight back here.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" jack_client_t *jack_client_open(const char *clientName, jack_options_t options,
                                           jack_status_t *status, ...)
{
    using Open = jack_client_t *(*)(const char *, jack_options_t, jack_status_t *, ...);
    static const Open open = real<Open>("jack_client_open");
    const bool mainThread = onMainThread();
    ++g_opens;
    if (mainThread)
        ++g_mainThreadOpens;
    logOpen(mainThread);
    // Counting and logging come first, so a test can see an open that is still held.
    waitWhileHeld();
    jack_client_t *client = nullptr;
    // The server name is passed only with this option; reading it without would be undefined.
    if (options & JackServerName) {
        va_list arguments;
        va_start(arguments, status);
        const char *serverName = va_arg(arguments, const char *);
        va_end(arguments);
        client = open(clientName, options, status, serverName);
    } else {
        client = open(clientName, options, status);
    }
    ++g_opensAnswered;
    return client;
}

extern "C" int jack_activate(jack_client_t *client)
{
    using Activate = int (*)(jack_client_t *);
    static const Activate activate = real<Activate>("jack_activate");
    ++g_activations;
    return activate(client);
}

extern "C" int jack_client_close(jack_client_t *client)
{
    using Close = int (*)(jack_client_t *);
    static const Close close = real<Close>("jack_client_close");
    if (client) {
        // The name must be read before the real close, which frees the client.
        const char *name = jack_get_client_name(client);
        std::lock_guard<std::mutex> lock(closed().mutex);
        closed().names.push_back(name ? name : "");
    }
    return close(client);
}

extern "C" int jack_port_unregister(jack_client_t *client, jack_port_t *port)
{
    using Unregister = int (*)(jack_client_t *, jack_port_t *);
    static const Unregister unregister = real<Unregister>("jack_port_unregister");
    if (client) {
        const char *name = jack_get_client_name(client);
        std::lock_guard<std::mutex> lock(closed().mutex);
        closed().unregisteredFrom.push_back(name ? name : "");
    }
    return unregister(client, port);
}

namespace {
int countPrefixed(const std::vector<std::string> &names, const std::string &prefix)
{
    int count = 0;
    // With the prefix "Trev", "Trevalon" counts and "Tre" does not; an empty prefix counts every
    // name.
    for (const std::string &name : names)
        count += name.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return count;
}
} // namespace

namespace JackOpenProbe {

int closesOf(const std::string &prefix)
{
    std::lock_guard<std::mutex> lock(closed().mutex);
    return countPrefixed(closed().names, prefix);
}

int unregistersOf(const std::string &prefix)
{
    std::lock_guard<std::mutex> lock(closed().mutex);
    return countPrefixed(closed().unregisteredFrom, prefix);
}

int opens()
{
    return g_opens.load();
}

int opensAnswered()
{
    return g_opensAnswered.load();
}

int opensOnMainThread()
{
    return g_mainThreadOpens.load();
}

int activations()
{
    return g_activations.load();
}

void hold()
{
    // The leading :: picks the state function above; a bare hold() would call this function again.
    std::lock_guard<std::mutex> lock(::hold().mutex);
    ::hold().held = true;
}

void release()
{
    {
        std::lock_guard<std::mutex> lock(::hold().mutex);
        ::hold().held = false;
    }
    ::hold().changed.notify_all();
}

} // namespace JackOpenProbe
