#!/usr/bin/python3
"""The medium as a GLib desktop (GNOME, Cinnamon, MATE, Xfce) sees and opens it.

  glib_desktop.py icon FILE [--staged] [--icons DIR] THEME...
      The desktop entry's icon, read by GDesktopAppInfo as file managers
      read it, must come out as an image under each icon theme named (GTK's
      lookup, its fallbacks included), at the sizes file managers draw.
      --icons adds a folder of icon themes (an install's share/icons);
      --staged reads an entry whose program is not yet where it says (an
      install staged under DESTDIR), which GLib would refuse, as a key file.
  glib_desktop.py mount PATH NAME
      The volume monitor (GVfs on a desktop) must show the mount at PATH
      with the name NAME and an icon that is an image.
  glib_desktop.py open FILE
      Starts the desktop entry FILE as GLib file managers do, through
      GDesktopAppInfo; it is told its own path.

Exits 0 when it is so, 1 with the reason when not, 77 when GTK or GIO's
introspection data is not installed.
"""
import sys

try:
    import gi
    gi.require_version("Gio", "2.0")
    gi.require_version("Gtk", "3.0")
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import Gio, GLib, Gtk, GdkPixbuf
except (ImportError, ValueError) as error:
    print(f"SKIP: {error}")
    sys.exit(77)

SIZES = (16, 24, 32, 48, 64)


def fail(reason):
    print(f"FAIL: {reason}", file=sys.stderr)
    sys.exit(1)


def image_at(path):
    """The size of the image at path, or None when it is no image."""
    try:
        pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
    except GLib.Error:
        return None
    return (pixbuf.get_width(), pixbuf.get_height())


def app_info(path):
    try:
        info = Gio.DesktopAppInfo.new_from_filename(path)
    except TypeError:
        info = None
    if info is None:
        fail(f"{path} is no desktop entry GLib can start")
    return info


def entry_icon(path, themes, icon_dirs, staged):
    if staged:
        keys = GLib.KeyFile()
        keys.load_from_file(path, GLib.KeyFileFlags.NONE)
        icon = Gio.Icon.new_for_string(keys.get_string("Desktop Entry", "Icon"))
    else:
        icon = app_info(path).get_icon()
    if icon is None:
        fail(f"{path} has no icon")
    if isinstance(icon, Gio.FileIcon):
        file = icon.get_file().get_path()
        if image_at(file) is None:
            fail(f"its icon {file} is no image")
        print(f"icon: {file}")
        return
    for theme_name in themes:
        theme = Gtk.IconTheme.new()
        for folder in icon_dirs:
            theme.prepend_search_path(folder)
        theme.set_custom_theme(theme_name)
        for size in SIZES:
            found = theme.lookup_by_gicon(icon, size, 0)
            file = found.get_filename() if found else None
            if file is None:
                fail(f"icon {icon.to_string()} is not found in theme {theme_name} at {size} px")
            if image_at(file) is None:
                fail(f"icon {icon.to_string()} in theme {theme_name} at {size} px is no image: {file}")
        print(f"{theme_name}: {icon.to_string()} -> {file}")


def mount(path, name):
    monitor = Gio.VolumeMonitor.get()
    loop = GLib.MainLoop()
    seen = {}

    def look():
        for each in monitor.get_mounts():
            root = each.get_root().get_path()
            if root != path:
                continue
            icon = each.get_icon()
            seen["name"] = each.get_name()
            seen["icon"] = icon.to_string() if icon else None
            if seen["name"] == name and isinstance(icon, Gio.FileIcon):
                seen["file"] = icon.get_file().get_path()
                loop.quit()
        return True

    # The monitor reads what the medium says of itself after it reports the
    # mount: wait for it, up to a limit.
    monitor.connect("mount-changed", lambda *_: look())
    monitor.connect("mount-added", lambda *_: look())
    GLib.timeout_add(200, look)
    GLib.timeout_add_seconds(10, loop.quit)
    look()
    if "file" not in seen:
        loop.run()
    if not seen:
        fail(f"the volume monitor ({type(monitor).__name__}) shows no mount at {path}")
    if seen["name"] != name or "file" not in seen:
        fail(f"the mount at {path} is shown as {seen['name']!r} with icon {seen['icon']}; "
             f"wanted {name!r} with the medium's own icon")
    size = image_at(seen["file"])
    if size is None:
        fail(f"the mount's icon {seen['file']} is no image")
    print(f"mount {path}: {seen['name']}, icon {seen['file']} ({size[0]}x{size[1]})")


def main(argv):
    if len(argv) >= 3 and argv[1] == "icon":
        args = argv[3:]
        icon_dirs = []
        staged = False
        while args and args[0].startswith("--"):
            if args[0] == "--staged":
                staged = True
                args = args[1:]
            elif args[0] == "--icons" and len(args) >= 2:
                icon_dirs.append(args[1])
                args = args[2:]
            else:
                fail(f"unknown option {args[0]}")
        if not args:
            fail("name at least one icon theme")
        entry_icon(argv[2], args, icon_dirs, staged)
    elif len(argv) == 4 and argv[1] == "mount":
        mount(argv[2], argv[3])
    elif len(argv) == 3 and argv[1] == "open":
        try:
            app_info(argv[2]).launch([], None)
        except GLib.Error as error:
            fail(f"{argv[2]} did not start: {error.message}")
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main(sys.argv)
