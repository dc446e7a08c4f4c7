#pragma once

#include <glib-object.h>
#include <webkit2/webkit2.h>

#include <memory>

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

// The kinds below hold what the status notifier keeps.

// Owns one reference of a GVariant.
struct GVariantUnref {
    void operator()(GVariant* variant) const
    {
        if (variant)
            g_variant_unref(variant);
    }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// An error's message, or `absent` for a call that gave no error (or one without a message).
inline const char* error_message(const GError* error, const char* absent = "unknown error")
{
    return error && error->message ? error->message : absent;
}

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

}  // namespace shell::gtk
