# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The reading of the build's link lines: which of them leave the linker to pick a library."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import library_copies  # noqa: E402

LINKS = """\
build tests/x/both_tests: CXX_EXECUTABLE_LINKER__both_tests_Release a.o | library/libtavox_core.a
  LINK_LIBRARIES = cli/libtavox_cli_core.a  library/libtavox_core.a  library/libtavoxlink.so.1.0.0
  OBJECT_DIR = tests/x
build tests/x/core_tests: CXX_EXECUTABLE_LINKER__core_tests_Release a.o
  LINK_LIBRARIES = cli/libtavox_cli_core.a  library/libtavox_core.a  -lusb-1.0
build cli/tavox: CXX_EXECUTABLE_LINKER__tavox_Release main.o
  LINK_LIBRARIES = -Wl,-rpath,/b/library  cli/libtavox_cli_core.a  library/libtavoxlink.so.1.0.0
build library/libtavoxlink.so.1.0.0: CXX_SHARED_LIBRARY_LINKER__tavoxlink_Release e.o
  LINK_LIBRARIES = -Wl,--push-state,--whole-archive  library/libtavox_core.a  -Wl,--pop-state
build x.o: CXX_COMPILER__x_Release x.cpp
  LINK_LIBRARIES = library/libtavox_core.a  library/libtavoxlink.so
"""


def test_only_a_link_line_that_names_both_libraries_is_found():
    found, links = library_copies.link_lines_naming_both(LINKS)
    assert found == ["tests/x/both_tests"]
    assert links == 4
