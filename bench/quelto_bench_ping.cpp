// quelto-bench-ping: how long a window takes to answer the window manager's ping, which is
// what a user waits for before a key or a click they give the window shows. A window manager
// sends _NET_WM_PING to a window and the window sends it back to the root window; the round
// trip covers the window's event loop (the ping waits behind whatever turn is running) and the
// X server (the ping waits behind what the window sent it to draw). This program sends such a
// ping every few milliseconds and writes when each was sent and answered.
//
//   quelto-bench-ping (--window ID | --pid PID) [--interval-ms 10] [--seconds N] [--out FILE]
//
// --window names the X window (decimal or 0x hex; the client window, not a frame); --pid waits
// for the first top-level window that process owns (_NET_CLIENT_LIST and _NET_WM_PID, which a
// window manager such as openbox keeps). It runs for --seconds, or until SIGINT or SIGTERM,
// or until the window goes. Each answered ping is one line of FILE (stdout by default):
// "<sent> <answered>", both in nanoseconds on CLOCK_MONOTONIC, the clock of
// clock_gettime(CLOCK_MONOTONIC) and of `perf record -k CLOCK_MONOTONIC`; a ping unanswered at
// the end is "<sent> -". Lines are written as the answers come. A summary goes to stderr: pings
// sent and answered, the longest round trip and when it was sent.
//
// A plain Xlib program: no Qt, so that its own event loop is never held by the window it
// measures.
#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Carried in the pings' last two words, so that answers to other senders' pings (the window
// manager's own) are told apart.
constexpr long kMark = 0x51454c54;  // "QELT"

volatile std::sig_atomic_t g_stop = 0;

void requestStop(int) { g_stop = 1; }

long long nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

std::string text(long long value)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string milliseconds(long long ns)
{
    // Whole microseconds, written as milliseconds with three decimals.
    const long long us = ns / 1000;
    std::string frac = text(us % 1000);
    frac.insert(0, 3 - frac.size(), '0');
    return text(us / 1000) + "." + frac;
}

std::optional<long long> parseNumber(const char* value)
{
    const std::string s(value);
    int base = 10;
    std::size_t from = 0;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        from = 2;
    }
    long long parsed = 0;
    const auto [end, error] = std::from_chars(s.data() + from, s.data() + s.size(), parsed, base);
    if (error != std::errc() || end != s.data() + s.size() || parsed < 0) {
        return std::nullopt;
    }
    return parsed;
}

struct Options {
    Window window = 0;
    long long pid = 0;
    int intervalMs = 10;
    long long seconds = 0;  // 0: until stopped
    const char* out = nullptr;
};

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        const std::optional<long long> value = parseNumber(argv[i + 1]);
        if (flag == "--out") {
            options.out = argv[++i];
            continue;
        }
        if (!value) {
            return false;
        }
        ++i;
        if (flag == "--window") {
            options.window = static_cast<Window>(*value);
        } else if (flag == "--pid") {
            options.pid = *value;
        } else if (flag == "--interval-ms" && *value > 0) {
            options.intervalMs = static_cast<int>(*value);
        } else if (flag == "--seconds") {
            options.seconds = *value;
        } else {
            return false;
        }
    }
    return (options.window != 0) != (options.pid != 0);
}

// The windows of a property holding a list of windows (_NET_CLIENT_LIST).
std::vector<Window> windowList(Display* display, Window owner, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<Window> windows;
    if (XGetWindowProperty(display, owner, property, 0, 65536, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        if (type == XA_WINDOW && format == 32) {
            const auto* ids = reinterpret_cast<const unsigned long*>(data);
            windows.assign(ids, ids + count);
        }
        XFree(data);
    }
    return windows;
}

std::optional<long long> windowPid(Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<long long> pid;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        if (type == XA_CARDINAL && format == 32 && count == 1) {
            pid = static_cast<long long>(*reinterpret_cast<const unsigned long*>(data));
        }
        XFree(data);
    }
    return pid;
}

// A window that goes away while it is read is not an error worth stopping for.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs("usage: quelto-bench-ping (--window ID | --pid PID) [--interval-ms 10] "
                   "[--seconds N] [--out FILE]\n",
                   stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("quelto-bench-ping: cannot open the X display\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    std::FILE* out = options.out ? std::fopen(options.out, "w") : stdout;
    if (out == nullptr) {
        std::fprintf(stderr, "quelto-bench-ping: cannot write %s\n", options.out);
        return 1;
    }
    std::setvbuf(out, nullptr, _IOLBF, 0);
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);

    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    // A window answers on the root with StructureNotify | SubstructureRedirect (Qt's xcb
    // plugin) or SubstructureNotify | SubstructureRedirect (what EWMH names); a
    // client that selects both notify masks hears either.
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);

    const long long started = nowNs();
    const long long end = options.seconds > 0 ? started + options.seconds * 1'000'000'000LL : 0;
    Window target = options.window;
    while (target == 0 && !g_stop && (end == 0 || nowNs() < end)) {
        for (Window candidate : windowList(display, root, clientList)) {
            if (windowPid(display, candidate, pidAtom) == options.pid) {
                target = candidate;
                break;
            }
        }
        if (target == 0) {
            timespec pause{0, 10'000'000};
            nanosleep(&pause, nullptr);
        }
    }
    if (target == 0) {
        std::fputs("quelto-bench-ping: no window to ping\n", stderr);
        return 1;
    }
    // Told when the window goes.
    XSelectInput(display, target, StructureNotifyMask);
    std::fprintf(stderr, "quelto-bench-ping: pinging window 0x%lx every %d ms\n", target,
                 options.intervalMs);

    std::map<long, long long> waiting;  // serial -> sent
    long serial = 0;
    long long answered = 0;
    long long longest = 0;
    long long longestSent = 0;
    long long nextPing = nowNs();
    const long long interval = static_cast<long long>(options.intervalMs) * 1'000'000LL;
    bool gone = false;
    while (!g_stop && !gone) {
        const long long now = nowNs();
        if (end != 0 && now >= end) {
            break;
        }
        if (now >= nextPing) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = target;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(ping);
            event.xclient.data.l[1] = ++serial;  // in the timestamp's place
            event.xclient.data.l[2] = static_cast<long>(target);
            event.xclient.data.l[3] = kMark;
            event.xclient.data.l[4] = serial;
            waiting[serial] = nowNs();
            XSendEvent(display, target, False, NoEventMask, &event);
            XFlush(display);
            nextPing = std::max(nextPing + interval, now);
        }
        while (XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == target) {
                gone = true;
                continue;
            }
            if (event.type != ClientMessage || event.xclient.message_type != protocols ||
                event.xclient.data.l[0] != static_cast<long>(ping) ||
                event.xclient.data.l[3] != kMark) {
                continue;
            }
            const auto found = waiting.find(event.xclient.data.l[4]);
            if (found == waiting.end()) {
                continue;
            }
            const long long back = nowNs();
            const long long trip = back - found->second;
            if (trip > longest) {
                longest = trip;
                longestSent = found->second;
            }
            ++answered;
            std::fputs((text(found->second) + " " + text(back) + "\n").c_str(), out);
            waiting.erase(found);
        }
        const long long wait = std::max(0LL, nextPing - nowNs());
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>((wait + 999'999) / 1'000'000));
    }
    for (const auto& [unused, sent] : waiting) {
        std::fputs((text(sent) + " -\n").c_str(), out);
    }
    std::fflush(out);
    std::fprintf(stderr,
                 "quelto-bench-ping: %s pings, %s answered, longest round trip %s ms sent at %s\n",
                 text(serial).c_str(), text(answered).c_str(), milliseconds(longest).c_str(),
                 text(longestSent).c_str());
    if (out != stdout) {
        std::fclose(out);
    }
    XCloseDisplay(display);
    return 0;
}
