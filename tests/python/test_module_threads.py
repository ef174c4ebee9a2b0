"""Calls into Python from the download worker's thread, and errors inside handlers."""
import pytest


def test_worker_thread_calls_python_while_the_event_loop_runs(run_child, tmp_path):
    result = run_child("""
        import threading
        from PySide2 import QtCore, QtWidgets
        app = QtWidgets.QApplication([])
        import toklo.helper, toklo_l

        threads = []
        class Response:
            def __init__(self):
                self.left = 200 * 1024
            def getheaders(self):
                return [("Content-Length", str(200 * 1024))]
            def read(self, n):
                threads.append(threading.current_thread().name)
                n = min(n, self.left)
                self.left -= n
                return b"x" * n
        toklo.helper.urlopen = lambda url, return_content=True: Response()
        stored = toklo.helper.load_settings
        toklo.helper.load_settings = lambda: dict(stored(), online="False")

        window = toklo_l.Toklor()
        statuses, done = [], []
        window.sig_update_download_status.connect(statuses.append)
        window.sig_exec_post_update.connect(lambda data: (done.append(data), app.quit()))
        loader = window.file_update_loader
        loader.set_download_data(mode="update", url="https://h/t.zip", file_tmp={zip!r}, tool_name="t",
                                 additional_data=["t", "1.1", "t", "t_v1.0"])
        loader.start()
        QtCore.QTimer.singleShot(20000, app.quit)
        app.exec_()
        print(len(statuses), statuses[-1], done, threading.main_thread().name not in set(threads))
    """.format(zip=str(tmp_path / "t_v1.1.zip")), timeout=60)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split("\n")[0] == (
        "200 [100, 't (1/1) 100% (0.20MB / 0.20MB)'] [['{}', 't', ['t', '1.1', 't', 't_v1.0']]] True".format(
            tmp_path / "t_v1.1.zip"))


def test_an_error_inside_a_handler_is_reported_and_the_process_goes_on(run_child, tmp_path):
    result = run_child("""
        from PySide2 import QtCore, QtWidgets
        app = QtWidgets.QApplication([])
        import toklo.helper, toklo_l

        class LogFull(Exception):
            pass
        def write_log(text):
            if text.startswith("Start downloading"):
                raise LogFull("disk full")
        toklo.helper.write_log = write_log
        stored = toklo.helper.load_settings
        toklo.helper.load_settings = lambda: dict(stored(), online="False")
        window = toklo_l.Toklor()
        loader = window.file_update_loader
        loader.set_download_data(mode="update", url="https://h/t.zip", file_tmp={zip!r}, tool_name="t")
        loader.finished.connect(app.quit)
        loader.start()
        QtCore.QTimer.singleShot(20000, app.quit)
        app.exec_()
        print("still running")
    """.format(zip=str(tmp_path / "t.zip")))
    assert result.returncode == 0, result.stderr
    assert "still running" in result.stdout
    assert "toklo: error in download worker" in result.stderr
    assert "LogFull: disk full" in result.stderr and "Traceback" in result.stderr


def test_an_error_of_the_support_module_ends_a_download_told_by_its_text_and_reported_with_its_type(
        toklo_l, make_tree, monkeypatch, tmp_path, capfd):
    make_tree(settings={"online": "False"})
    import toklo.helper

    class Unreadable(OSError):
        pass

    def urlopen(url, return_content=True):
        class Response:
            def getheaders(self):
                raise Unreadable("headers lost")
        return Response()

    monkeypatch.setattr(toklo.helper, "urlopen", urlopen)
    window = toklo_l.Toklor()
    loader = toklo_l.FileLoader(window)
    loader.set_download_data(mode="download", url="https://h/t.zip", file_tmp=str(tmp_path / "t.zip"), tool_name="t")
    assert loader.run() is None  # the run ends; nothing leaves it
    assert not (tmp_path / "t.zip").exists()
    assert toklo.helper.MESSAGE_BOXES[-1][1] == "The download of t failed: headers lost\nPlease try it again."
    assert "Unreadable: headers lost" in capfd.readouterr().err  # the traceback of the report
