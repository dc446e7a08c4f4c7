#pragma once

#include <glib-object.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string_view>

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

// ---- Bytes ----

struct GBytesUnref {
    void operator()(GBytes* bytes) const
    {
        if (bytes)
            g_bytes_unref(bytes);
    }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// All of the bytes as text, NULs included; empty for null.
inline std::string_view bytes_view(GBytes* bytes)
{
    gsize size = 0;
    const void* data = bytes ? g_bytes_get_data(bytes, &size) : nullptr;
    return data ? std::string_view(static_cast<const char*>(data), size) : std::string_view();
}

}  // namespace shell::gtk
