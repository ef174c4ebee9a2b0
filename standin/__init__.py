"""Stand-ins for the host application and the product files around the plug-in module.

``standin.host``      the host's scripting module ``nuke`` and ``run_host.py``
``standin.template``  the product package ``toklo`` as it is copied into a product tree
``standin.product``   builds complete product trees on disk for tests and demos
"""
