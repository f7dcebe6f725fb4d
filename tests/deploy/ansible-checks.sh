#!/usr/bin/env bash
# The Ansible role of deploy/ as ansible-playbook's syntax check and ansible-lint read it, from a
# copy, so that neither leaves anything in the source tree.
set -euo pipefail
source=$(cd "$(dirname "$0")/../../deploy/ansible" && pwd)
if ! command -v ansible-playbook >/dev/null || ! command -v ansible-lint >/dev/null ||
   ! ansible-galaxy collection list ansible.windows 2>/dev/null | grep -q '^ansible\.windows '; then
  echo "SKIPPED: ansible-core, ansible (its ansible.windows collection) and ansible-lint are" \
       "missing: tools/setup.sh could not install them, so the role is not checked"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source/." "$work/"
cd "$work"
export HOME=$work ANSIBLE_LOCAL_TEMP=$work/tmp ANSIBLE_HOME=$work/.ansible
ansible-playbook --syntax-check -i localhost, uninstall.yml
ansible-lint --offline --strict uninstall.yml roles/uninstall_tool
