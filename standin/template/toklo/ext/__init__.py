"""Third-party packages shipped with the product."""
