#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Needs: base
#
# The static library build passes the same tests.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --workflow --preset static
