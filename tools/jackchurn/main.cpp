// Opens, activates and closes JACK clients one after the other, as fast as libjack lets it, until
// SIGINT or SIGTERM (or --seconds have passed): a neighbour that makes every other client of the
// server see clients come and go all the time. Each client registers a MIDI port before its
// activation, so the server's graph changes too.
//
//   trevalon-jackchurn [--seconds N] [--name PREFIX] [--ports N [--port-life MS]]
//
// Prints "jackchurn: running" once the first client has been activated (or "jackchurn: no server
// yet" while none answers), "jackchurn: <n> clients" every second, a line on stderr for every
// call into libjack that has not returned after 5 s (libjack's jack_client_close can wait for
// ever when another client comes or goes at that moment), and at the end:
//   jackchurn: <n> clients opened, activated and closed in <s> s; <r> opens refused
// libjack's own error lines are counted, not printed. Exit code 0; 2 for a bad argument.
//
// With --ports N it holds one activated client instead and registers N MIDI ports on it, then
// unregisters them, again and again with no pause (or with the ports living --port-life
// milliseconds): a neighbour whose ports come and go faster than other clients bind them. It
// prints "jackchurn: running" once its client is active, "jackchurn: <n> ports" every second, and
// at the end:
//   jackchurn: <n> ports registered and unregistered in <s> s; <r> registrations refused
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> stopRequested{false};
std::atomic<long> libjackErrors{0};

// The call under way and when it started, for the watchdog: a name of a static text, or null.
std::atomic<const char *> callUnderWay{nullptr};
std::atomic<long long> callStartedMs{0};

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void onSignal(int)
{
    stopRequested.store(true);
}

void countError(const char *)
{
    libjackErrors.fetch_add(1);
}

void ignoreInfo(const char *) {}

int process(jack_nframes_t frames, void *arg)
{
    // The port's buffer is cleared every cycle, as a MIDI output must.
    auto *port = static_cast<jack_port_t *>(arg);
    if (port)
        jack_midi_clear_buffer(jack_port_get_buffer(port, frames));
    return 0;
}

struct Call
{
    explicit Call(const char *name)
    {
        callStartedMs.store(nowMs());
        callUnderWay.store(name);
    }
    ~Call() { callUnderWay.store(nullptr); }
};

// Says once per call when one into libjack has not returned after 5 s.
void watchdog()
{
    const char *reported = nullptr;
    long long reportedStart = -1;
    while (!stopRequested.load() || callUnderWay.load()) {
        const char *call = callUnderWay.load();
        const long long started = callStartedMs.load();
        if (call && nowMs() - started > 5000 && (call != reported || started != reportedStart)) {
            std::fprintf(stderr, "jackchurn: %s has not returned after 5 s\n", call);
            reported = call;
            reportedStart = started;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool due(double seconds, long long start)
{
    return !stopRequested.load() && (seconds <= 0 || double(nowMs() - start) < seconds * 1000.0);
}

// The --ports mode: one client whose ports come and go.
int churnPorts(const std::string &name, int ports, int lifeMs, double seconds)
{
    jack_status_t status{};
    jack_client_t *client = nullptr;
    const long long start = nowMs();
    bool waitingSaid = false;
    while (!client && due(seconds, start)) {
        {
            const Call call("jack_client_open");
            client = jack_client_open(name.c_str(), JackNoStartServer, &status);
        }
        if (!client) {
            if (!waitingSaid) {
                std::printf("jackchurn: no server yet\n");
                std::fflush(stdout);
                waitingSaid = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (!client)
        return 0;
    {
        const Call call("jack_activate");
        jack_activate(client);
    }
    std::printf("jackchurn: running\n");
    std::fflush(stdout);
    std::vector<jack_port_t *> held(std::size_t(ports), nullptr);
    long registered = 0;
    long refused = 0;
    long long lastProgressMs = nowMs();
    while (due(seconds, start)) {
        for (int i = 0; i < ports; ++i) {
            const std::string port = "churn " + std::to_string(i + 1);
            const Call call("jack_port_register");
            held[std::size_t(i)] = jack_port_register(client, port.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                                      JackPortIsOutput, 0);
            ++(held[std::size_t(i)] ? registered : refused);
        }
        if (lifeMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(lifeMs));
        for (jack_port_t *&port : held) {
            if (!port)
                continue;
            const Call call("jack_port_unregister");
            jack_port_unregister(client, port);
            port = nullptr;
        }
        if (nowMs() - lastProgressMs >= 1000) {
            lastProgressMs = nowMs();
            std::printf("jackchurn: %ld ports\n", registered);
            std::fflush(stdout);
        }
    }
    {
        const Call call("jack_client_close");
        jack_client_close(client);
    }
    std::printf("jackchurn: %ld ports registered and unregistered in %.1f s; %ld registrations "
                "refused\n",
                registered, double(nowMs() - start) / 1000.0, refused);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    double seconds = 0; // 0: until a signal
    std::string prefix = "jackchurn";
    int ports = 0;
    int portLifeMs = 0;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--seconds") == 0 && hasValue) {
            char *end = nullptr;
            seconds = std::strtod(argv[++i], &end);
            if (!end || *end || seconds < 0) {
                std::fprintf(stderr, "jackchurn: --seconds takes a number of seconds\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--name") == 0 && hasValue) {
            prefix = argv[++i];
        } else if ((std::strcmp(argv[i], "--ports") == 0
                    || std::strcmp(argv[i], "--port-life") == 0)
                   && hasValue) {
            const bool count = std::strcmp(argv[i], "--ports") == 0;
            char *end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (!end || *end || value < (count ? 1 : 0) || value > (count ? 64 : 60000)) {
                std::fprintf(stderr, "jackchurn: --ports takes 1 to 64 ports, --port-life 0 to "
                                     "60000 milliseconds\n");
                return 2;
            }
            (count ? ports : portLifeMs) = int(value);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--seconds N] [--name PREFIX] [--ports N [--port-life MS]]\n",
                         argv[0]);
            return 2;
        }
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    jack_set_error_function(countError);
    jack_set_info_function(ignoreInfo);
    std::thread watching(watchdog);
    if (ports > 0) {
        const int result = churnPorts(prefix, ports, portLifeMs, seconds);
        stopRequested.store(true);
        watching.join();
        return result;
    }

    const long long start = nowMs();
    long cycles = 0;
    long refused = 0;
    bool running = false;
    bool waitingSaid = false;
    long long lastProgressMs = start;
    while (!stopRequested.load() && (seconds <= 0 || double(nowMs() - start) < seconds * 1000.0)) {
        jack_status_t status{};
        jack_client_t *client = nullptr;
        {
            const Call call("jack_client_open");
            client = jack_client_open(prefix.c_str(), JackNoStartServer, &status);
        }
        if (!client) {
            ++refused;
            if (!running && !waitingSaid) {
                std::printf("jackchurn: no server yet\n");
                std::fflush(stdout);
                waitingSaid = true;
            }
            // A server that is not there answers at once: no need to spin on it.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        jack_port_t *port = nullptr;
        {
            const Call call("jack_port_register");
            port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        }
        jack_set_process_callback(client, process, port);
        int activated = -1;
        {
            const Call call("jack_activate");
            activated = jack_activate(client);
        }
        if (activated == 0 && !running) {
            running = true;
            std::printf("jackchurn: running\n");
            std::fflush(stdout);
        }
        {
            const Call call("jack_client_close");
            jack_client_close(client);
        }
        if (activated == 0)
            ++cycles;
        if (running && nowMs() - lastProgressMs >= 1000) {
            lastProgressMs = nowMs();
            std::printf("jackchurn: %ld clients\n", cycles);
            std::fflush(stdout);
        }
    }
    const double took = double(nowMs() - start) / 1000.0;
    std::printf("jackchurn: %ld clients opened, activated and closed in %.1f s; %ld opens refused; "
                "%ld libjack error lines\n",
                cycles, took, refused, libjackErrors.load());
    std::fflush(stdout);
    stopRequested.store(true);
    watching.join();
    return 0;
}
