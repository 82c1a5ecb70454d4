"""Listens on 127.0.0.1:PORT and hands each telnet connection to WWIV's bbs
for NODE as its socket handle, as WWIV's own daemon does.

  wwiv-listen.py PORT NODE BBS_DIR
"""
import os
import signal
import socket
import sys

port, node, bbs_dir = int(sys.argv[1]), sys.argv[2], sys.argv[3]
signal.signal(signal.SIGCHLD, signal.SIG_IGN)
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", port))
server.listen(4)
while True:
    connection, _ = server.accept()
    if os.fork() == 0:
        server.close()
        os.dup2(connection.fileno(), 3)
        os.chdir(bbs_dir)
        output = os.open("bbs-node%s.log" % node, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
        os.dup2(output, 1)
        os.dup2(output, 2)
        os.dup2(os.open("/dev/null", os.O_RDONLY), 0)
        os.execv("./bbs", ["./bbs", "-XT", "-H3", "-N" + node])
    connection.close()
