// korvane-faceplate: the faceplate of a Korvane plug-in in a Linux host, shown by WebKitGTK
// in the host's X11 window. The plug-in starts it beside itself with its end of a socket pair
// as descriptor 3 and tells it everything else over that socket; it ends when the socket
// closes, so a host that goes away leaves nothing behind. Running it by hand does nothing
// useful.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "faceplate_page.h"
#include "webview/linux/program_process.h"

namespace {

bool isSocket(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

// WebKit's web process sandbox runs through bubblewrap; where the system does not let it make
// its namespaces (some containers), the web process could not start at all, so the sandbox
// stays off there.
bool sandboxWorks() {
    const gchar* const arguments[] = {"bwrap",          "--ro-bind",   "/",
                                      "/",              "--unshare-all", "--die-with-parent",
                                      "/bin/true",      nullptr};
    gint status = 0;
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(arguments), nullptr,
                      GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                  G_SPAWN_STDERR_TO_DEV_NULL),
                      nullptr, nullptr, nullptr, nullptr, &status, nullptr))
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

XErrorHandler gdkErrorHandler = nullptr;

// The host may destroy its window, and ours inside it, at any moment: requests that still
// name them fail, which is no fault of this program. Other errors go to GDK as before.
int onXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable ||
        error->error_code == BadMatch)
        return 0;
    return gdkErrorHandler != nullptr ? gdkErrorHandler(display, error) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    using korvane::webview::faceplate::kProgramSocketFd;
    if (argc != 1 || !isSocket(kProgramSocketFd)) {
        std::fprintf(stderr, "korvane-faceplate is started by the Korvane plug-in, not by hand.\n");
        return 2;
    }
    // Set here, for this program only: embedding needs X11, and without the DMA-BUF renderer
    // WebKit needs far less memory in software rendering.
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
    if (!gtk_init_check(&argc, &argv)) return 1;
    gdkErrorHandler = XSetErrorHandler(onXError);
    korvane::faceplate_program::FaceplatePage page(kProgramSocketFd, sandboxWorks());
    gtk_main();
    return 0;
}
