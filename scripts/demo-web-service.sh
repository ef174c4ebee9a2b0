# Sourced by the demo scripts: starts the stand-in of the maker's web service on localhost:47443
# for the rest of the script and points the manager at it.
PYTHON=/usr/bin/python3
state=build/demo
mkdir -p "$state"
rm -f "$state/certs/ca.pem"  # a CA is made for each run: wait for this run's, not the last one's

"$PYTHON" -m standin.webservice --host localhost --port "${TOKLO_WEB_PORT:-47443}" --cert-dir "$state/certs" &
web=$!
trap 'kill $web 2>/dev/null || true' EXIT
for _ in $(seq 100); do [[ -s "$state/certs/ca.pem" ]] && break; sleep 0.1; done

export SSL_CERT_FILE=$PWD/$state/certs/ca.pem
# A route answer cannot carry the port the stand-in listens on, so the endpoint is preset, as a
# user's environment may preset it.
export MORVEK_ROUTE=https://localhost:${TOKLO_WEB_PORT:-47443}/action.php
