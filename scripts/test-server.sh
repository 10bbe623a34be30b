#!/usr/bin/env bash
# Runs the database tests a second time through a Firebird server of their own, as an office's
# seats reach their database (Protocol=2); scripts/fbserver-start.sh starts it. The SYSDBA
# password is made up at start and handed over only through ISC_PASSWORD. Expects a build in
# build/ (scripts/test.sh makes it). The system's own Firebird service is never used.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/fbserver-start.sh
source scripts/fbserver-start.sh
trap fbserver_stop EXIT

# The password never appears on a command line or in the output.
ISC_PASSWORD="$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)"
export ISC_USER=SYSDBA ISC_PASSWORD
fbserver_start

export KELVO_TEST_SERVER="127.0.0.1/$fbserver_port"
# KELVO_SERVER_TESTS narrows the run to some suites (a CTest -R expression).
tests="${KELVO_SERVER_TESTS:-^(tst_fbclient|tst_dataset|tst_procedures|tst_upgrade|tst_schemaresume|tst_rules|tst_openingbalance|tst_eatingdays|tst_calculation|tst_foodmoneyadmin|tst_reportrunner|tst_adminreport|tst_seats|tst_billing|tst_monthclosing|tst_backup|tst_roles|tst_signin|tst_journal|tst_journaldialog|tst_users|tst_invoiceimport|tst_invoicewindow|tst_stock|tst_stocktakeadmin|tst_writeoffact|tst_writeoffwindow|tst_stocktakewindow|tst_nutrition|tst_menyy|tst_toitevaartus|tst_foodstuffsadmin|tst_composition|tst_dishes|tst_normdialog|tst_demodata)$}"
cd build
# Side by side, as many as the machine has cores: each suite has its own databases and users.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j "$(nproc)" -R "$tests"
