#include "shell/gtk/status_icon_theme.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/atomic_file.h"
#include "base/print.h"
#include "base/system_error.h"
#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {

namespace {

// Panels that draw an icon as it is get the symbolic icon's own fill, or the pixel icon:
// both in the grey of symbolic icons, which reads on light and dark panels alike.
constexpr std::uint8_t template_grey = 0xBE;

// A panel reading a file while another start writes it sees the old or the new bytes, never
// half of them. Gives 0 or the errno of the step that failed.
int write_file(const std::string& path, std::string_view bytes)
{
    return base::write_file_atomically(path, bytes, {.mode = 0644, .umask = base::Umask::Ignored}).error;
}

Result<std::string> encode_png(const StatusItemSpec& request)
{
    std::vector<std::uint8_t> pixels(request.icon_rgba.begin(), request.icon_rgba.end());
    if (request.icon_as_template) {
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
            pixels[i] = pixels[i + 1] = pixels[i + 2] = template_grey;
    }
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                          request.icon_width, request.icon_height,
                                                          request.icon_width * 4, nullptr, nullptr));
    if (!pixbuf)
        return Error{"cannot make the status icon image"};
    gchar* raw_png = nullptr;
    gsize png_size = 0;
    GError* raw_error = nullptr;
    if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &raw_png, &png_size, "png", &raw_error, nullptr)) {
        GErrorPtr error(raw_error);
        return Error{std::string("cannot encode the status icon: ") + error_text(error, "unknown error")};
    }
    GCharPtr png(raw_png);
    return std::string(png.get(), png_size);
}

std::string app_of(const StatusItemSpec& request)
{
    return request.app_name.empty() ? "plovet" : request.app_name;
}

// The icon files' name without the suffixes: "<app>-status", numbered from the second item.
std::string icon_file_base(const StatusItemSpec& request, std::size_t index)
{
    std::string base = app_of(request) + "-status";
    if (index > 0)
        base += "-" + std::to_string(index + 1);
    return base;
}

// The icon's name in the theme: the symbolic one for a template icon.
std::string icon_name_of(const StatusItemSpec& request, std::size_t index)
{
    const std::string base = icon_file_base(request, index);
    return request.icon_as_template ? base + "-symbolic" : base;
}

// An icon theme folder with the hicolor layout that panels search, at `theme`: the symbolic
// SVG for panels that recolour it, and a PNG of the same shape under the plain name for
// panels asked for regular icons. Gives 0 or the errno of what failed.
int write_icon_theme(const StatusItemSpec& request, std::size_t index, const std::string& png,
                     const std::string& theme)
{
    const std::string app = app_of(request);
    const std::string base = icon_file_base(request, index);
    const std::string size = std::to_string(request.icon_width) + "x" + std::to_string(request.icon_height);

    const std::string hicolor = theme + "/hicolor";
    const std::string folder = hicolor + "/" + size + "/status";
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
        return errno;

    // Most panels take the theme's index from the system's hicolor theme; this one serves
    // those that find none.
    const std::string index_theme = "[Icon Theme]\nName=Hicolor\nComment=" + app +
                                    " status icons\nDirectories=" + size + "/status\n\n[" + size +
                                    "/status]\nSize=" + std::to_string(request.icon_width) +
                                    "\nContext=Status\nType=Fixed\n";
    if (int error = write_file(hicolor + "/index.theme", index_theme))
        return error;
    if (int error = write_file(folder + "/" + base + ".png", png))
        return error;
    if (!request.icon_as_template)
        return 0;
    const std::string svg = symbolic_icon_svg(request.icon_rgba, request.icon_width, request.icon_height);
    return write_file(folder + "/" + base + "-symbolic.svg", svg);
}

}  // namespace

Result<IconTheme> place_icon_theme(const StatusItemSpec& request, std::size_t index)
{
    PLOVET_TRY_ASSIGN(const std::string png, encode_png(request));
    const std::string app = app_of(request);
    const std::string name = icon_name_of(request, index);

    const std::string cache_theme = std::string(g_get_user_cache_dir()) + "/" + app + "/icons";
    const int cache_error = write_icon_theme(request, index, png, cache_theme);
    if (cache_error == 0)
        return IconTheme{cache_theme, name};

    std::string line =
        "Plovet: cannot write the status icon in " + cache_theme + ": " + base::system_error_text(cache_error);
    IconTheme theme{{}, name};
    // Not g_get_user_runtime_dir(): without XDG_RUNTIME_DIR it gives the cache folder again.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        const std::string runtime_theme = std::string(runtime) + "/" + app + "/icons";
        if (int error = write_icon_theme(request, index, png, runtime_theme); error == 0) {
            theme.path = runtime_theme;
            line += "; using " + runtime_theme + " instead";
        } else {
            line += "; nor in " + runtime_theme + ": " + base::system_error_text(error) +
                    "; the status item has no icon file";
        }
    } else {
        line += "; the status item has no icon file";
    }
    base::print_stderr(line + "\n");
    return theme;
}

}  // namespace shell::gtk
