# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The include-graph check on small trees: what it must refuse and what it must let pass."""
import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_graph  # noqa: E402

# Every tree holds these files; each case adds one including file.
TREE = [
    "library/usb/device.h",
    "library/channels/usb_reader.h",
    "library/protocol/exchange.h",
    "library/api/channel_registry.h",
    "library/api/tavoxlink.h",
    "library/api/tavoxlink_functions.h",
    "library/api/tavoxlink.hpp",
    "sim/sim_bus.h",
    "kit/ini/ini_document.h",
    "store/record_store.h",
    "images/intel_hex.h",
    "station/logic/library.h",
    "cli/core/step.h",
    "basicsdemo/ui/form1.h",
    "unattended/presence.h",
    "line/cycle/follow_cycle.h",
    "line/api/tavoxline.h",
    "line/api/store_handle.h",
]

CASES = [
    # (including file, include line, passes)
    ("library/channels/x.cpp", "usb/device.h", True),
    ("library/usb/x.cpp", "channels/usb_reader.h", False),
    ("library/usb/x.cpp", "sim/sim_bus.h", False),
    ("library/protocol/x.cpp", "api/channel_registry.h", False),
    # The public headers are the contract the library serves; its internals stay above.
    ("library/channels/x.h", "api/tavoxlink.h", True),
    ("library/channels/x.h", "api/channel_registry.h", False),
    ("library/api/x.cpp", "protocol/exchange.h", True),
    ("sim/x.cpp", "usb/device.h", True),
    ("sim/x.cpp", "channels/usb_reader.h", False),
    ("tests/support/scripted_device.h", "usb/device.h", True),
    ("tests/support/scripted_device.cpp", "api/channel_registry.h", False),
    ("station/logic/x.cpp", "tavoxlink.h", True),
    ("station/logic/x.cpp", "tavoxlink.hpp", True),
    ("station/logic/x.cpp", "api/channel_registry.h", False),
    ("station/ui/x.cpp", "kit/ini/ini_document.h", True),
    ("station/logic/x.cpp", "record_store.h", True),
    ("cli/core/x.cpp", "sim/sim_bus.h", False),
    ("cli/core/x.cpp", "logic/library.h", False),
    ("basicsdemo/app/x.cpp", "record_store.h", False),
    ("kit/ini/x.cpp", "logic/library.h", False),
    ("store/x.cpp", "tavoxlink.h", False),
    ("cli/core/x.cpp", "images/intel_hex.h", True),
    ("station/logic/x.cpp", "images/intel_hex.h", True),
    ("images/x.cpp", "tavoxlink.h", False),
    ("images/x.cpp", "record_store.h", False),
    ("tests/library/x.cpp", "api/channel_registry.h", True),
    ("cli/core/x.cpp", "not_there.h", True),  # generated or a system header
    # The public headers include nothing of the inside they are the contract of.
    ("library/api/tavoxlink.hpp", "channels/usb_reader.h", False),
    ("line/api/tavoxline_x.h", "tavoxlink.h", True),
    ("line/api/tavoxline_x.h", "presence.h", False),
    # The line layer: over the library's public headers only, the store below the rest of it.
    ("unattended/x.cpp", "tavoxlink.h", True),
    ("unattended/x.cpp", "channels/usb_reader.h", False),
    ("unattended/x.cpp", "cycle/follow_cycle.h", True),
    ("unattended/x.cpp", "store_handle.h", False),
    ("store/x.cpp", "presence.h", False),
    ("line/cycle/x.cpp", "record_store.h", True),
    ("line/cycle/x.cpp", "presence.h", True),
    ("line/cycle/x.cpp", "tavoxline.h", True),
    ("line/cycle/x.cpp", "api/channel_registry.h", False),
    ("line/cycle/x.cpp", "store_handle.h", False),
    ("line/cycle/x.cpp", "step.h", False),
    ("line/api/x.cpp", "cycle/follow_cycle.h", True),
    ("line/api/x.cpp", "protocol/exchange.h", False),
    # The hosts: what the library and the line layer offer, never their inside.
    ("cli/core/x.cpp", "presence.h", True),
    ("cli/core/x.cpp", "cycle/follow_cycle.h", True),
    ("cli/core/x.cpp", "tavoxline.h", True),
    ("cli/core/x.cpp", "store_handle.h", False),
    ("station/logic/x.cpp", "presence.h", True),
    ("basicsdemo/app/x.cpp", "tavoxline.h", True),
    ("basicsdemo/app/x.cpp", "presence.h", False),
    ("examples/x.c", "tavoxlink.h", True),
    ("examples/x.c", "channels/usb_reader.h", False),
    # A source in a folder that no layer owns is refused whatever it includes.
    ("gadgets/x.cpp", "tavoxlink.h", False),
    ("library/gadgets/x.cpp", "usb/device.h", False),
    ("bench/x.cpp", "api/channel_registry.h", True),
]


@pytest.mark.parametrize("including,line,passes", CASES)
def test_include_is_judged_by_the_layers(tmp_path, including, line, passes):
    for name in TREE + [including]:
        (tmp_path / name).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / name).write_text("")
    (tmp_path / including).write_text(f'#include <vector>\n#include "{line}"\n')
    found = include_graph.violations(str(tmp_path))
    assert (found == []) == passes, found


def test_the_repository_keeps_its_layers():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    assert include_graph.violations(root) == []
