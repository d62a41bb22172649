# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The sigprobe developers
# SPDX-License-Identifier: MIT
# Sourced by the release and test commands and the benchmark: what they all need to know and
# do, one topic a file.

# shellcheck source=tools/tool_output.sh
source "$(dirname "${BASH_SOURCE[0]}")/tool_output.sh"
# shellcheck source=tools/targets.sh
source "$(dirname "${BASH_SOURCE[0]}")/targets.sh"
# shellcheck source=tools/project.sh
source "$(dirname "${BASH_SOURCE[0]}")/project.sh"
# shellcheck source=tools/packages.sh
source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"
