#!/usr/bin/env bash
# Placeholder until the Windows build lands.
exit 0
