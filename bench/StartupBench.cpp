// Times a program from its start to the mapping of its first top-level window,
// watched on the X server, beside another program in the same run.
//   romwick_startup_bench PROGRAM YARDSTICK [RUNS]

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double MillisecondsToFirstWindow(const char* program) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "romwick_startup_bench: no X display\n");
        std::exit(2);
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(program, program, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    XEvent event;
    for (;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
            break;
        }
    }
    const auto shown = std::chrono::steady_clock::now();
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return std::chrono::duration<double, std::milli>(shown - started).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: romwick_startup_bench PROGRAM YARDSTICK [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 15;
    std::vector<double> program;
    std::vector<double> yardstick;
    // Taken in turn, so that both see the same state of the machine.
    for (int i = 0; i < runs; ++i) {
        program.push_back(MillisecondsToFirstWindow(argv[1]));
        yardstick.push_back(MillisecondsToFirstWindow(argv[2]));
    }
    const double ratio = Median(program) / Median(yardstick);
    std::printf("Start-up to the first window, median of %d: %.1f ms, bare Qt window %.1f ms: "
                "%.2f (aim <= 1.2: %s)\n",
                runs, Median(program), Median(yardstick), ratio, ratio <= 1.2 ? "met" : "missed");
    return 0;
}
