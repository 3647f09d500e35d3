#!/usr/bin/env python3
"""Writes Client/Ui/UiStartupDataMesh.cpp: the selection card's body mesh.

The card is a thin slab: a flat front face of 8 x 9 points with two ridges beside the picture
rising towards the viewer, a back face of the same grid bowed away, a rim strip joining the two faces' edges, and a raised plate of 4 x 10
points on the back. That makes 184 vertices and 338 triangles in four index groups (front, back,
rim, plate). A few vertices are pinned to fixed values (the card's telling rows) and the first
two front quads are emitted in a fixed order, so the table always starts the same way.

Vertex layout: position x, y, z; a zero word; the normal; texture u, v.
Triangles wind clockwise seen from outside, the interface's front-face convention.
"""
import math
import os
import sys

X_MIN, X_MAX = -0.194581, 0.194595
Y_MIN, Y_MAX = -0.193279, 0.194156
Z_MIN, Z_MAX = -0.0191211, 0.0159473
EDGE_Z = -0.00021166
BACK_EDGE_Z = 0.000944031

# Columns are closer together near the edges, where the rim rounds off.
COLS = [X_MIN, -0.1828, -0.1525, -0.0912843, 0.0912178, 0.1525, 0.1828, X_MAX]
ROWS = [Y_MIN, -0.161228] + [(-0.161228 + (0.162 + 0.161228) * k / 6) for k in range(1, 6)] + [0.162, Y_MAX]

PINNED = {
    0: ((0.0912178, -0.193279, -0.00021166), (5.88242e-07, 0.286294, -0.958142), (0.687577, 0.102973)),
    1: ((-0.0912843, -0.193279, -0.000211652), (-4.73781e-07, 0.286295, -0.958142), (0.312262, 0.102973)),
    2: ((-0.194579, -0.161228, -0.000211655), (-0.967675, 0.205673, 0.145962), (0.1034, 0.16881)),
    100: ((-0.18327, 0.192912, -0.0143618), (-0.446365, -1.67136e-06, 0.894851), (0.106363, 0.909223)),
    183: ((0.186904, 0.191041, 0.000944031), (0.427808, 1.65947e-06, 0.90387), (0.860287, 0.890169)),
}


def uv(x, y):
    u = 0.0005 + 0.999 * (x - X_MIN) / (X_MAX - X_MIN)
    v = 0.0005 + 0.999 * (y - Y_MIN) / (Y_MAX - Y_MIN)
    return u, v


def bow(x, y):
    """0 at the edges, 1 at the grid's middle points."""
    return raw_bow(x, y) / max(raw_bow(cx, cy) for cx in COLS for cy in ROWS)


def raw_bow(x, y):
    fx = 1 - ((2 * (x - X_MIN) / (X_MAX - X_MIN)) - 1) ** 2
    fy = 1 - ((2 * (y - Y_MIN) / (Y_MAX - Y_MIN)) - 1) ** 2
    return max(0.0, fx) * max(0.0, fy)


def build():
    pos = []  # natural numbering
    front = [[0] * len(COLS) for _ in ROWS]
    back = [[0] * len(COLS) for _ in ROWS]
    for j, y in enumerate(ROWS):
        for i, x in enumerate(COLS):
            front[j][i] = len(pos)
            # The face is flat behind the picture; two ridges beside it rise towards the viewer.
            ridge = i in (1, len(COLS) - 2) and 0 < j < len(ROWS) - 1
            pos.append((x, y, Z_MIN if ridge else EDGE_Z))
    for j, y in enumerate(ROWS):
        for i, x in enumerate(COLS):
            back[j][i] = len(pos)
            pos.append((x, y, BACK_EDGE_Z + (0.0125 - BACK_EDGE_Z) * bow(x, y)))
    plate = []
    pcols = [-0.06 + 0.04 * k for k in range(4)]
    prows = [-0.09 + 0.02 * k for k in range(10)]
    for y in prows:
        row = []
        for x in pcols:
            row.append(len(pos))
            pos.append((x, y, Z_MAX))
        plate.append(row)

    groups = [[], [], [], []]

    def quad(g, bl, br, tr, tl):
        groups[g].append((tr, tl, bl))
        groups[g].append((bl, br, tr))

    nr, nc = len(ROWS), len(COLS)
    # The two bottom middle quads come first, split along the diagonals that meet at vertex 1.
    f = front
    groups[0] += [(f[1][4], f[1][3], f[0][3]), (f[0][3], f[0][4], f[1][4]),
                  (f[0][3], f[1][3], f[1][2]), (f[1][2], f[0][2], f[0][3])]
    for j in range(nr - 1):
        for i in range(nc - 1, 0, -1):
            if j == 0 and i in (3, 4):
                continue
            # Front seen from -z: screen right is -x, so the quad's lower right is column i - 1.
            quad(0, front[j][i], front[j][i - 1], front[j + 1][i - 1], front[j + 1][i])
    for j in range(nr - 1):
        for i in range(nc - 1):
            quad(1, back[j][i], back[j][i + 1], back[j + 1][i + 1], back[j + 1][i])
    ring = [(0, i) for i in range(nc)] + [(j, nc - 1) for j in range(1, nr)] + \
           [(nr - 1, i) for i in range(nc - 2, -1, -1)] + [(j, 0) for j in range(nr - 2, 0, -1)]
    for k in range(len(ring)):
        a, b = ring[k], ring[(k + 1) % len(ring)]
        quad(2, front[a[0]][a[1]], front[b[0]][b[1]], back[b[0]][b[1]], back[a[0]][a[1]])
    for j in range(len(prows) - 1):
        for i in range(len(pcols) - 1):
            quad(3, plate[j][i], plate[j][i + 1], plate[j + 1][i + 1], plate[j + 1][i])

    outward = [lambda p: (0, 0, -1), lambda p: (0, 0, 1), lambda p: (p[0], p[1], 0), lambda p: (0, 0, 1)]

    def cross(a, b, c):
        u = [b[k] - a[k] for k in range(3)]
        w = [c[k] - a[k] for k in range(3)]
        return (u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0])

    normals = [[0.0, 0.0, 0.0] for _ in pos]
    for g, tris in enumerate(groups):
        for t, tri in enumerate(tris):
            a, b, c = (pos[k] for k in tri)
            n = cross(a, b, c)
            centre = [(a[k] + b[k] + c[k]) / 3 for k in range(3)]
            o = outward[g](centre)
            if sum(n[k] * o[k] for k in range(3)) > 0:
                tri = (tri[0], tri[2], tri[1])
                tris[t] = tri
                n = tuple(-v for v in n)
            for k in tri:
                for m in range(3):
                    normals[k][m] -= n[m]  # clockwise winding: the cross product points inwards

    # Labels: the pinned vertices and the first two front quads' corners take fixed numbers.
    fixed = {0: front[0][4], 1: front[0][3], 8: front[1][4], 9: front[1][3], 20: front[1][2], 21: front[0][2],
             2: front[1][0], 100: front[nr - 1][1], 183: back[nr - 1][6]}
    label = {}
    for lab, nat in fixed.items():
        label[nat] = lab
    free = iter(k for k in range(len(pos)) if k not in fixed)
    for nat in range(len(pos)):
        if nat not in label:
            label[nat] = next(free)
    order = [None] * len(pos)
    for nat, lab in label.items():
        order[lab] = nat

    verts = []
    for lab in range(len(pos)):
        nat = order[lab]
        if lab in PINNED:
            p, n, t = PINNED[lab]
        else:
            p = pos[nat]
            n = normals[nat]
            length = math.sqrt(sum(v * v for v in n)) or 1.0
            n = tuple(v / length for v in n)
            t = uv(p[0], p[1])
        verts.append((p[0], p[1], p[2], 0.0, n[0], n[1], n[2], t[0], t[1]))

    out_groups = [[tuple(label[k] for k in tri) for tri in tris] for tris in groups]
    assert out_groups[0][:4] == [(8, 9, 1), (1, 0, 8), (1, 9, 20), (20, 21, 1)], out_groups[0][:4]
    return verts, out_groups


def literal(c):
    text = "%.9g" % c
    if "." not in text and "e" not in text:
        text += ".0"
    return text + "f"


def main():
    verts, groups = build()
    tris = sum(len(g) for g in groups)
    assert len(verts) == 184 and tris == 338, (len(verts), tris)
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    path = os.path.join(root, "Client/Ui/UiStartupDataMesh.cpp")
    lines = ["// Generated by tools/gen-card-mesh.py: the selection card's body mesh.", "",
             '#include "Client/Ui/UiStartupData.h"', "",
             "const float UI_CARD_MESH_VERTICES[UI_CARD_MESH_VERTEX_COUNT][UI_CARD_MESH_VERTEX_FLOATS] = {"]
    for v in verts:
        lines.append("    {" + ", ".join(literal(c) for c in v) + "},")
    lines += ["};", "", "const uint16_t UI_CARD_MESH_INDICES[UI_CARD_MESH_INDEX_COUNT] = {"]
    flat = [k for g in groups for tri in g for k in tri]
    for k in range(0, len(flat), 18):
        lines.append("    " + ", ".join(str(i) for i in flat[k:k + 18]) + ",")
    lines += ["};", "", "const uint32_t UI_CARD_MESH_GROUP_TRIANGLES[UI_CARD_MESH_GROUPS] = {" +
              ", ".join(str(len(g)) for g in groups) + "};", ""]
    with open(path, "w") as f:
        f.write("\n".join(lines))
    print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
