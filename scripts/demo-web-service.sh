# Sourced by the demo scripts (run-manager.sh, screenshot-tabs.sh), which call
#   require_free_web_port   before the build: stops the script at once when the port is taken;
#   start_demo_web_service  after the build: starts the stand-in of the maker's web service on
#                           localhost:$TOKLO_WEB_PORT (default 47443) for the rest of the script and
#                           points the manager at it; stops the script when the service cannot start.
source scripts/web-port.sh
PYTHON=/usr/bin/python3

start_demo_web_service() {
  local state=build/demo
  local log=$state/web-service.log
  mkdir -p "$state"
  rm -f "$state/certs/ca.pem"  # a CA is made for each run
  "$PYTHON" -m standin.webservice --host localhost --port "$WEB_PORT" --cert-dir "$state/certs" >"$log" 2>&1 &
  web=$!
  # Stopped, and waited for, when the script ends: a next run finds the port free.
  trap 'kill $web 2>/dev/null && wait $web 2>/dev/null; true' EXIT
  local tries
  for tries in $(seq 100); do
    if grep -qx ready "$log"; then
      cat "$log"
      export SSL_CERT_FILE=$PWD/$state/certs/ca.pem
      # A route answer cannot carry the port the stand-in listens on, so the endpoint is preset,
      # as a user's environment may preset it.
      export MORVEK_ROUTE=https://localhost:$WEB_PORT/action.php
      return 0
    fi
    if ! kill -0 "$web" 2>/dev/null; then
      cat "$log" >&2
      if grep -q "Errno 98" "$log"; then web_port_taken; fi
      echo "${0##*/}: the stand-in web service did not start" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "${0##*/}: the stand-in web service did not start within 10 s; see $log" >&2
  exit 1
}
