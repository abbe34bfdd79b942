#!/usr/bin/python3
"""What an independent reader (psd-tools) finds in a PSD or PSB file.

usage: psd_oracle.py <file> <composite output>

Prints one line for the document and one per pixel layer, bottom up, with
tab-separated fields; writes the stored composite as raw samples (8 bits, or
16 bits little-endian), interleaved, to the output path, and the pixels of
the mask of the n-th pixel layer (8 bits, the mask's bounds) to
"<output>.mask<n>".

  doc     width height depth mode channels composite-planes
  layer   name(hex of UTF-8) left top right bottom visible opacity blend-key
          mask(0/1) mask-left mask-top mask-right mask-bottom mask-default
          mask-disabled

A layer's visibility and opacity are what it shows inside its groups: a
hidden group hides its layers, and group opacities multiply into theirs,
rounded at each level as 8-bit opacities are. A name ends at its first NUL
(some writers store one at the end of the Unicode name). A blend key psd-tools
does not know (ImageMagick writes "mron" for some layers) reads as normal.
"""
import sys

import numpy as np
from psd_tools import PSDImage
from psd_tools.constants import BlendMode

BlendMode._missing_ = classmethod(lambda cls, value: cls.NORMAL)


def effective(layer):
    chain = []
    parent = layer.parent
    while parent is not None and getattr(parent, 'kind', 'psdimage') == 'group':
        chain.append(parent)
        parent = parent.parent
    opacity = 255
    for group in reversed(chain):  # outermost first
        opacity = (opacity * group.opacity + 127) // 255
    return layer.is_visible(), (layer.opacity * opacity + 127) // 255


def main():
    path, out = sys.argv[1], sys.argv[2]
    psd = PSDImage.open(path)
    image = psd.numpy()
    if image.ndim == 2:
        image = image[:, :, None]
    planes = image.shape[2]
    colour = {1: 1, 3: 3, 4: 4}[int(psd.color_mode)]
    if planes > colour and int(psd.color_mode) == 1:
        # psd-tools takes the white matte out of RGB composites only; the
        # format mixes every mode's partly transparent colours with white.
        g, a = image[:, :, 0], image[:, :, 1]
        g[a > 0] = (g + a - 1)[a > 0] / a[a > 0]
    if int(psd.color_mode) == 4:
        # The file keeps CMYK as 1 - ink; documents hold ink amounts.
        image[:, :, :4] = 1 - image[:, :, :4]
    maximum = 65535 if psd.depth == 16 else 255
    samples = np.clip(np.rint(image * maximum), 0, maximum)
    samples.astype('<u2' if psd.depth == 16 else 'u1').tofile(out)
    print('doc', psd.width, psd.height, psd.depth, int(psd.color_mode), psd.channels, planes, sep='\t')
    index = -1
    for layer in psd.descendants():
        if layer.is_group():
            continue
        index += 1
        visible, opacity = effective(layer)
        left, top, right, bottom = layer.bbox
        fields = ['layer', layer.name.split('\x00')[0].encode('utf-8').hex() or '-', left, top, right, bottom,
                  int(visible), opacity, layer.blend_mode.value.decode('latin-1')]
        mask = layer.mask
        if mask is not None:
            fields += [1, mask.left, mask.top, mask.right, mask.bottom, mask.background_color,
                       int(mask.disabled)]
            # The mask's pixels, 8 bits whatever the depth, beside the composite.
            pixels = mask.topil()
            if pixels is not None:
                np.asarray(pixels.convert('L'), dtype=np.uint8).tofile('%s.mask%d' % (out, index))
        else:
            fields += [0, 0, 0, 0, 0, 0, 0]
        print(*fields, sep='\t')


if __name__ == '__main__':
    main()
