/* Presses a key combination on a wlroots compositor's seat through its virtual-keyboard
 * interface, with the whole "us" keymap, so that every client (XWayland too) keeps the
 * keycodes and modifiers of an ordinary keyboard.
 *
 *   plovet-wayland-keys KEYSYM...
 *
 * Presses the keys in order, then releases them in reverse order; prints "sent" once the
 * compositor has taken every request. Keysyms are xkb names: Super_L Shift_L j. */
#define _GNU_SOURCE
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

static struct wl_seat* seat;
static struct zwp_virtual_keyboard_manager_v1* manager;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version)
{
    (void)data;
    (void)version;
    if (!seat && strcmp(interface, wl_seat_interface.name) == 0)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

struct search {
    xkb_keysym_t keysym;
    xkb_keycode_t keycode;
};

/* The first key whose first level in the first layout gives the keysym. */
static void find_key(struct xkb_keymap* keymap, xkb_keycode_t key, void* data)
{
    struct search* search = data;
    const xkb_keysym_t* syms = NULL;
    if (search->keycode)
        return;
    if (xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &syms) > 0 &&
        syms[0] == search->keysym)
        search->keycode = key;
}

static uint32_t now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

static void send_key(struct zwp_virtual_keyboard_v1* keyboard, struct xkb_state* state,
                     xkb_keycode_t keycode, int pressed)
{
    /* xkb keycodes are evdev codes plus 8, the offset of the X protocol. */
    zwp_virtual_keyboard_v1_key(keyboard, now_ms(), keycode - 8,
                                pressed ? WL_KEYBOARD_KEY_STATE_PRESSED
                                        : WL_KEYBOARD_KEY_STATE_RELEASED);
    xkb_state_update_key(state, keycode, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
    zwp_virtual_keyboard_v1_modifiers(
        keyboard, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
        xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
        xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
        xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s KEYSYM...\n", argv[0]);
        return 2;
    }
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "cannot connect to the Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!seat || !manager) {
        fprintf(stderr, "the compositor offers no %s\n", seat ? "virtual keyboard" : "seat");
        return 1;
    }

    struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const struct xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    struct xkb_keymap* keymap =
        context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
    if (!keymap) {
        fprintf(stderr, "cannot compile the us keymap\n");
        return 1;
    }
    xkb_keycode_t keycodes[16];
    const int count = argc - 1 < 16 ? argc - 1 : 16;
    for (int i = 0; i < count; ++i) {
        struct search search = {xkb_keysym_from_name(argv[i + 1], XKB_KEYSYM_NO_FLAGS), 0};
        if (search.keysym != XKB_KEY_NoSymbol)
            xkb_keymap_key_for_each(keymap, find_key, &search);
        if (!search.keycode) {
            fprintf(stderr, "no key gives %s\n", argv[i + 1]);
            return 1;
        }
        keycodes[i] = search.keycode;
    }

    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    const size_t size = strlen(text) + 1;
    const int fd = memfd_create("plovet-keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != (ssize_t)size) {
        fprintf(stderr, "cannot hand the keymap over\n");
        return 1;
    }
    struct zwp_virtual_keyboard_v1* keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
    wl_display_roundtrip(display);

    /* Clients see the new keyboard's keymap before its first key; a pause between the presses
     * lets each one arrive as its own event, as from a person's hand. */
    struct xkb_state* state = xkb_state_new(keymap);
    const struct timespec pause = {0, 50 * 1000 * 1000};
    for (int i = 0; i < count; ++i) {
        send_key(keyboard, state, keycodes[i], 1);
        wl_display_roundtrip(display);
        nanosleep(&pause, NULL);
    }
    for (int i = count - 1; i >= 0; --i) {
        send_key(keyboard, state, keycodes[i], 0);
        wl_display_roundtrip(display);
        nanosleep(&pause, NULL);
    }
    zwp_virtual_keyboard_v1_destroy(keyboard);
    if (wl_display_roundtrip(display) < 0) {
        fprintf(stderr, "the compositor refused the keys\n");
        return 1;
    }
    puts("sent");
    xkb_state_unref(state);
    free(text);
    close(fd);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    wl_display_disconnect(display);
    return 0;
}
