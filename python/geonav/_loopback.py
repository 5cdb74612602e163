"""The local cluster of a campaign: a scheduler and worker processes on 127.0.0.1 only.

``distributed``'s scheduler and workers each start an HTTP server (the scheduler's on port 8787
of every interface, with ``/json/identity.json`` giving the workers' addresses and directories)
even when no dashboard is asked for. The classes here start none unless the scheduler is given a
dashboard address; everything else they do is ``distributed``'s own.
"""

from __future__ import annotations

import logging
import signal
import threading
import warnings

from distributed import Nanny, Scheduler, SpecCluster, Worker
from distributed.http.routing import RoutingApplication
from distributed.worker_memory import parse_memory_limit
from tornado.httpserver import HTTPServer

LOOPBACK = "127.0.0.1"
_log = logging.getLogger("geonav.campaign")


def _idle_http_server(node, routes):
    """The HTTP server object a node keeps, never listening."""
    node.http_application = RoutingApplication(routes)
    node.http_server = HTTPServer(node.http_application)


class LoopbackScheduler(Scheduler):
    """A scheduler whose HTTP server listens only at the dashboard address, when one is given."""

    def start_http_server(self, routes, dashboard_address, default_port=0, ssl_options=None):
        if dashboard_address is None:
            _idle_http_server(self, routes)
        else:
            super().start_http_server(routes, dashboard_address, default_port, ssl_options)


class LoopbackWorker(Worker):
    """A worker with no HTTP server, deaf to Ctrl-C (the interrupt at a terminal reaches the
    whole process group, and the campaign that started the worker ends it in order)."""

    def __init__(self, *args, **kwargs):
        if threading.current_thread() is threading.main_thread():
            signal.signal(signal.SIGINT, signal.SIG_IGN)
        # A time beyond datetime64[ns] decodes to cftime dates with a warning of two lines per
        # read; the granule then fails with the year as its reason, in one line.
        warnings.filterwarnings("ignore", message="Unable to decode time axis",
                                module="xarray")
        super().__init__(*args, **kwargs)

    def start_http_server(self, routes, dashboard_address, default_port=0, ssl_options=None):
        _idle_http_server(self, routes)


def local_cluster(workers, dashboard=None):
    """A cluster of ``workers`` processes of one thread each, the scheduler in this process, all
    listening on 127.0.0.1; the dashboard at the address ``dashboard`` ("HOST:PORT") when given,
    otherwise no HTTP server at all."""
    scheduler = {"cls": LoopbackScheduler, "options": {
        "host": LOOPBACK, "port": 0, "dashboard": dashboard is not None,
        "dashboard_address": dashboard}}
    worker = {"cls": Nanny, "options": {
        "host": LOOPBACK, "nthreads": 1, "worker_class": LoopbackWorker,
        "dashboard": False, "dashboard_address": None, "silence_logs": logging.WARNING,
        "memory_limit": parse_memory_limit("auto", 1, workers, logger=_log)}}
    return SpecCluster(scheduler=scheduler, workers={i: worker for i in range(workers)},
                       worker=worker, silence_logs=logging.WARNING)
