# SPDX-License-Identifier: MIT
"""help(korvelgraphline) reads as documentation, and the type stub names
what the module has."""
import ast
import inspect
import os
import pydoc

import korvelgraphline as kgl


def test_help_shows_every_call_with_its_arguments():
    text = pydoc.render_doc(kgl, renderer=pydoc.plaintext)
    for expected in ("bar_chart(values, path=None, format=None)",
                     "line_chart(values, path=None, format=None)",
                     "class RasterImage", "load(source, format=None)",
                     "save(self, /, path=None, format=None)", "RasterImage(width=1, height=1, depth=24)",
                     "rescale(self, /, mode, size)", "class ChartReport",
                     "(height, width, 4)", "FileNotFoundError", "GIL"):
        assert expected in text, expected


def public_names(cls):
    return {name for name in dir(cls) if not name.startswith("_")}


def test_every_call_has_a_signature_and_a_docstring():
    calls = [kgl.bar_chart, kgl.line_chart] + [
        getattr(kgl.RasterImage, name) for name in public_names(kgl.RasterImage)
        if callable(getattr(kgl.RasterImage, name))]
    for call in calls:
        inspect.signature(call)
        assert len(call.__doc__.splitlines()) > 2, call.__name__


def test_stub_names_what_the_module_has():
    with open(os.path.join(os.path.dirname(kgl.__file__), "__init__.pyi")) as stub:
        tree = ast.parse(stub.read())
    top = set()
    image = set()
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            top.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            top.add(node.target.id)
        if isinstance(node, ast.ClassDef) and node.name == "RasterImage":
            image = {item.name for item in node.body if isinstance(item, ast.FunctionDef)}
    assert set(kgl.__all__) <= top
    assert public_names(kgl.RasterImage) == {name for name in image if not name.startswith("_")}
