// The shared library's own translation unit; the functions come from the core archive.
