# SPDX-License-Identifier: GPL-3.0-or-later
# The layers of tool/: which folders each folder may include, besides its own. A folder never
# includes one above it; what two folders share goes down into a folder below both.
set(ORVO_TOOL_LAYERS base audio names disk contents tags cli runs)
set(ORVO_TOOL_USES_base "")
set(ORVO_TOOL_USES_audio base)
set(ORVO_TOOL_USES_names base)
set(ORVO_TOOL_USES_disk base)
set(ORVO_TOOL_USES_contents base audio)
set(ORVO_TOOL_USES_tags base audio names contents)
set(ORVO_TOOL_USES_cli base names)
set(ORVO_TOOL_USES_runs base audio names disk contents tags cli)
# The libraries a folder may use besides the C++ library and POSIX: Qt Core, TagLib.
set(ORVO_TOOL_LIBRARIES_base "")
set(ORVO_TOOL_LIBRARIES_audio "")
set(ORVO_TOOL_LIBRARIES_names Qt)
set(ORVO_TOOL_LIBRARIES_disk "")
set(ORVO_TOOL_LIBRARIES_contents TagLib)
set(ORVO_TOOL_LIBRARIES_tags Qt TagLib)
set(ORVO_TOOL_LIBRARIES_cli Qt)
set(ORVO_TOOL_LIBRARIES_runs Qt TagLib)
