"""The one way the tool says no: a line that names what is wrong."""


class Refusal(Exception):
    """What is wrong, in one line; the tool prints it after "hand-out: "
    and ends with status (1 unless said), having made nothing that stays."""

    def __init__(self, line: str, status: int = 1) -> None:
        super().__init__(line)
        self.status = status
