# Sourced by the scripts that serve the stand-in of the maker's web service (the demo scripts and
# the test command). It listens on localhost at TOKLO_WEB_PORT (default 47443), the port that
# scripts/setup.sh builds the module for.
WEB_PORT=${TOKLO_WEB_PORT:-47443}

# Stops the sourcing script, with status 1, saying that the port is taken.
web_port_taken() {
  local script=${0##*/}
  echo "$script: port $WEB_PORT on localhost is taken, and the stand-in web service must listen there." >&2
  echo "$script: stop what listens on it, or build and run on a free port: TOKLO_WEB_PORT=<port> scripts/$script" >&2
  exit 1
}

# Checks before anything is built that nothing listens on the port.
require_free_web_port() {
  if (exec 3<>"/dev/tcp/localhost/$WEB_PORT") 2>/dev/null; then
    web_port_taken
  fi
}
