/*
 * Checks menus and status icons, and turns an RGBA icon into a one-colour SVG before handing the
 * item to the platform's status items. A menu item needs an id, and ids must be unique within a
 * menu. build_status_item checks the pixel buffer against the icon size and names the application
 * after the product in file-name form. It also wraps the menu hook so that the hook receives the
 * app.
 */
#include "shell/tray.h"

#include <set>

namespace shell {

namespace {

// "Plovet" -> "plovet": a name for files and folders that every file system takes.
std::string file_name_of(const std::string& product)
{
    // Uppercase ASCII is lowered, lowercase letters and digits are kept, and any run of other
    // bytes becomes one hyphen, never a leading one: "My App 2!" gives "my-app-2-" before the
    // trailing hyphens are cut.
    std::string name;
    for (char c : product) {
        if (c >= 'A' && c <= 'Z')
            name += char(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            name += c;
        else if (!name.empty() && name.back() != '-')
            name += '-';
    }
    while (!name.empty() && name.back() == '-')
        name.pop_back();
    // A product name with no ASCII letters or digits gives "app".
    return name.empty() ? "app" : name;
}

// alpha / 255 with three decimals, written the same way in every locale.
std::string opacity_text(std::uint8_t alpha)
{
    // Rounds to the nearest thousandth: alpha 128 gives (128000 + 127) / 255 = 502, written
    // "0.502"; alpha 255 gives 1000, written "1.000".
    const int thousandths = (alpha * 1000 + 127) / 255;
    std::string digits = std::to_string(thousandths % 1000);
    return std::to_string(thousandths / 1000) + "." + std::string(3 - digits.size(), '0') + digits;
}

}  // namespace

Result<MenuItem> new_menu_item(App&, std::string id, std::string text, bool enabled)
{
    if (id.empty())
        return Error{"a menu item needs an id", ErrorKind::Invalid};
    return MenuItem{std::move(id), std::move(text), enabled};
}

Result<Menu> new_menu(App&, std::vector<MenuItem> items)
{
    // Ids are compared exactly, and the error names the first repeated id.
    std::set<std::string> ids;
    for (const auto& item : items)
        if (!ids.insert(item.id).second)
            return Error{"the menu has two items with the id " + item.id, ErrorKind::Invalid};
    return Menu{std::move(items)};
}

std::string symbolic_icon_svg(std::span<const std::uint8_t> rgba, int width, int height)
{
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
                      "\" viewBox=\"0 0 " + w + " " + h + "\" shape-rendering=\"crispEdges\">\n";
    // Alpha is the fourth byte of each pixel, so rgba must hold at least width * height * 4 bytes.
    auto alpha_at = [&](int x, int y) { return rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4 + 3]; };
    for (int y = 0; y < height; ++y) {
        // Each row is cut into runs of equal alpha. Every run that is not fully transparent
        // becomes one rect, one pixel high, in a fixed grey, so only the shape and opacity of the
        // icon survive.
        for (int x = 0; x < width;) {
            const std::uint8_t alpha = alpha_at(x, y);
            int end = x + 1;
            while (end < width && alpha_at(end, y) == alpha)
                ++end;
            if (alpha != 0) {
                svg += "  <rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                       std::to_string(end - x) + "\" height=\"1\" fill=\"#bebebe\"";
                // Fully opaque runs carry no fill-opacity.
                if (alpha != 255)
                    svg += " fill-opacity=\"" + opacity_text(alpha) + "\"";
                svg += "/>\n";
            }
            x = end;
        }
    }
    return svg + "</svg>\n";
}

Outcome build_status_item(App& app, StatusItemSpec item, MenuEventHook on_menu_event)
{
    // Sizes that are not positive are refused first, so a negative int is never cast to
    // std::size_t in the product.
    if (item.icon_width <= 0 || item.icon_height <= 0 ||
        item.icon_rgba.size() != std::size_t(item.icon_width) * std::size_t(item.icon_height) * 4)
        return Error{"the status icon of " + std::to_string(item.icon_width) + " x " +
                     std::to_string(item.icon_height) + " pixels has " +
                     std::to_string(item.icon_rgba.size()) + " bytes",
                     ErrorKind::Invalid};

    item.app_name = file_name_of(app.config().identity.product_name);

    StatusItems::MenuListener listener;
    // An empty hook leaves the listener empty. Otherwise the app is captured by reference, so the
    // app must outlive the status item.
    if (on_menu_event)
        listener = [&app, hook = std::move(on_menu_event)](const std::string& id) { hook(app, id); };
    return app.platform().status_items().create(item, std::move(listener));
}

}  // namespace shell
