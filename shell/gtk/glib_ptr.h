#pragma once

#include <cairo.h>
#include <gio/gio.h>
#include <glib-object.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

// Xlib's own types, named here without Xlib (see the X11 part below).
struct _XDisplay;
struct _XkbDesc;
struct _XRRMonitorInfo;

namespace shell::gtk {

// Owns one reference of a GObject.
template <class T>
struct GObjectUnref {
    void operator()(T* object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

// Owns memory from g_malloc.
struct GFree {
    void operator()(void* memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

struct GErrorFree {
    void operator()(GError* error) const
    {
        if (error)
            g_error_free(error);
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Owns one reference of the way back to a page's script message.
struct ScriptReplyUnref {
    void operator()(WebKitScriptMessageReply* reply) const
    {
        if (reply)
            webkit_script_message_reply_unref(reply);
    }
};
using ScriptReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ScriptReplyUnref>;

// ---- Values, lists and infos of GLib, GIO and WebKit ----

// The deleter that lets go of a handle with `free`: a unique_ptr calls it only for a handle.
template <auto free>
struct FreeWith {
    template <class T>
    void operator()(T* handle) const
    {
        free(handle);
    }
};

using GBytesPtr = std::unique_ptr<GBytes, FreeWith<g_bytes_unref>>;
using GVariantPtr = std::unique_ptr<GVariant, FreeWith<g_variant_unref>>;
using GVariantIterPtr = std::unique_ptr<GVariantIter, FreeWith<g_variant_iter_free>>;
// The links of a list, not what they point to.
using GListPtr = std::unique_ptr<GList, FreeWith<g_list_free>>;
using GSourcePtr = std::unique_ptr<GSource, FreeWith<g_source_unref>>;
using GMainContextPtr = std::unique_ptr<GMainContext, FreeWith<g_main_context_unref>>;
using DBusNodeInfoPtr = std::unique_ptr<GDBusNodeInfo, FreeWith<g_dbus_node_info_unref>>;
using UserScriptPtr = std::unique_ptr<WebKitUserScript, FreeWith<webkit_user_script_unref>>;

// All of the bytes as text, NULs included; empty for null.
inline std::string_view bytes_view(GBytes* bytes)
{
    gsize size = 0;
    const void* data = bytes ? g_bytes_get_data(bytes, &size) : nullptr;
    return data ? std::string_view(static_cast<const char*>(data), size) : std::string_view();
}

// Lets a call that reports through a GError** fill a GErrorPtr: `call(..., out_error(error))`.
// The error is there once the statement that made the call has ended.
class GErrorOut {
public:
    explicit GErrorOut(GErrorPtr& target) : m_target(target) {}
    ~GErrorOut() { m_target.reset(m_error); }
    GErrorOut(const GErrorOut&) = delete;
    GErrorOut& operator=(const GErrorOut&) = delete;
    operator GError**() { return &m_error; }

private:
    GErrorPtr& m_target;
    GError* m_error = nullptr;
};
inline GErrorOut out_error(GErrorPtr& target)
{
    return GErrorOut(target);
}

// The text of an error, or `otherwise` when there is none.
inline const char* error_text(const GErrorPtr& error, const char* otherwise)
{
    return error ? error->message : otherwise;
}

// ---- Main-loop sources and user data ----

// Owns a number that GLib hands out for something it keeps until told to stop (a source, a
// name watch): stopped on reset and at the end. release() is for a source that ends itself.
template <class Stop>
class GLibId {
public:
    GLibId() = default;
    explicit GLibId(guint id) : m_id(id) {}
    GLibId(GLibId&& other) noexcept : m_id(other.release()) {}
    GLibId& operator=(GLibId&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    ~GLibId() { reset(); }

    explicit operator bool() const { return m_id != 0; }
    guint get() const { return m_id; }
    guint release()
    {
        guint id = m_id;
        m_id = 0;
        return id;
    }
    void reset(guint id = 0)
    {
        if (guint old = release())
            Stop{}(old);
        m_id = id;
    }

private:
    guint m_id = 0;
};

struct SourceRemove {
    void operator()(guint id) const { g_source_remove(id); }
};
// A main-loop source, e.g. from g_timeout_add.
using SourceId = GLibId<SourceRemove>;

struct BusNameUnwatch {
    void operator()(guint id) const { g_bus_unwatch_name(id); }
};
// A name watch from g_bus_watch_name_on_connection.
using BusNameWatch = GLibId<BusNameUnwatch>;

// Owns the GCancellable of an asynchronous call whose callback points back at the owner.
// Starting another call or dropping this one cancels it, so that the callback sees
// G_IO_ERROR_CANCELLED and touches nothing; the callback of a call that ran calls finished().
class PendingCall {
public:
    PendingCall() = default;
    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;
    ~PendingCall() { cancel(); }

    // A fresh cancellable for the next call, the one before cancelled.
    GCancellable* start()
    {
        cancel();
        m_cancellable.reset(g_cancellable_new());
        return m_cancellable.get();
    }
    void cancel()
    {
        if (m_cancellable)
            g_cancellable_cancel(m_cancellable.get());
        m_cancellable.reset();
    }
    void finished() { m_cancellable.reset(); }

private:
    GObjectPtr<GCancellable> m_cancellable;
};

// Owns a widget that no container holds, with a reference of its own: destroyed, then let
// go, when dropped.
struct WidgetDestroy {
    void operator()(GtkWidget* widget) const
    {
        if (widget) {
            gtk_widget_destroy(widget);
            g_object_unref(widget);
        }
    }
};
using OwnedWidgetPtr = std::unique_ptr<GtkWidget, WidgetDestroy>;

// Takes a reference of its own of a new widget (sinking the floating one).
inline OwnedWidgetPtr sink_widget(GtkWidget* widget)
{
    g_object_ref_sink(widget);
    return OwnedWidgetPtr(widget);
}

// An object handed to a C callback as its user data goes out with to_user_data and comes back
// with from_user_data; delete_user_data<T> is the GDestroyNotify of one that GLib lets go of.
template <class T>
T* to_user_data(std::unique_ptr<T> object)
{
    return object.release();
}
template <class T>
std::unique_ptr<T> from_user_data(gpointer data)
{
    return std::unique_ptr<T>(static_cast<T*>(data));
}
template <class T>
void delete_user_data(gpointer data)
{
    from_user_data<T>(data);
}

// The bytes of a vector without a copy: the vector goes with the last reference.
inline GBytesPtr bytes_of(std::vector<std::uint8_t> data)
{
    auto owned = std::make_unique<std::vector<std::uint8_t>>(std::move(data));
    const auto* start = owned->data();
    const std::size_t size = owned->size();
    return GBytesPtr(g_bytes_new_with_free_func(start, size, delete_user_data<std::vector<std::uint8_t>>,
                                                to_user_data(std::move(owned))));
}

// ---- Cairo ----

using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, FreeWith<cairo_surface_destroy>>;
using CairoPtr = std::unique_ptr<cairo_t, FreeWith<cairo_destroy>>;

// ---- X11 ----
// The deleters that need Xlib are defined in glib_ptr.cpp, so that Xlib's macros (None,
// Status, Bool...) stay out of every file that holds a GLib object.

// Memory that Xlib or an extension handed out, freed with XFree.
struct XFreeMemory {
    void operator()(void* memory) const;
};
template <class T>
using XPtr = std::unique_ptr<T, XFreeMemory>;

// A connection of this program's own, not GDK's.
struct XDisplayClose {
    void operator()(_XDisplay* display) const;
};
using XDisplayPtr = std::unique_ptr<_XDisplay, XDisplayClose>;

struct XkbKeyboardFree {
    void operator()(_XkbDesc* keyboard) const;
};
using XkbKeyboardPtr = std::unique_ptr<_XkbDesc, XkbKeyboardFree>;

struct XRRMonitorsFree {
    void operator()(_XRRMonitorInfo* monitors) const;
};
using XRRMonitorsPtr = std::unique_ptr<_XRRMonitorInfo, XRRMonitorsFree>;

// A resource on the X server (a window, a pixmap, a graphics context), freed on the
// connection that made it by the function that frees its kind: XDestroyWindow, XFreePixmap,
// XFreeGC.
template <class Id>
class XResource {
public:
    using Free = int (*)(_XDisplay*, Id);
    XResource() = default;
    XResource(_XDisplay* display, Id id, Free free) : m_display(display), m_id(id), m_free(free) {}
    ~XResource() { reset(); }
    XResource(XResource&& other) noexcept
        : m_display(other.m_display), m_id(std::exchange(other.m_id, Id())), m_free(other.m_free)
    {
    }
    XResource& operator=(XResource&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_display = other.m_display;
            m_id = std::exchange(other.m_id, Id());
            m_free = other.m_free;
        }
        return *this;
    }

    Id get() const { return m_id; }
    explicit operator bool() const { return m_id != Id(); }
    void reset()
    {
        if (m_id != Id())
            m_free(m_display, m_id);
        m_id = Id();
    }

private:
    _XDisplay* m_display = nullptr;
    Id m_id = Id();
    Free m_free = nullptr;
};

}  // namespace shell::gtk
