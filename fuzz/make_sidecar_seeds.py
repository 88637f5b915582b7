#!/usr/bin/python3
"""Seeds of fuzz_sidecar: edit sidecars that reach every step of the renderer
(crop, each rotation kind, red-eye, palettes, levels, white balance, blur and
sharpen, the tone tables, the colour correction) and the fallbacks."""
import os
import sys

SEEDS = {
    "all-steps.jpx": """[Detail]
Left=0.1
Top=0.2
Right=0.9
Bottom=0.8
Rotation=12.5
[RedEyeProcessing]
RE_Rect0=1,1,7,5
RE_Rect1=010,0x1,5,4
[ColorPalette]
bUseColorPalette=1
ColorPalette=Sepia
[AutoLevel]
UseAutoLevel=1
alBMin=10
alBMax=200
[WhiteBalance]
bDoWhiteBalance=1
TargetClr=e0c0a0
[Blur_Sharp]
bDoBlurSharp=1
Parameter=-12288
[BrightnessTrafos]
Gamma=3000
Contrast=-5000
Brightness=4000
[ColorCorrection]
Angle=-30000
Strength=9000
[Description]
Comment=Hallo
Color=ff0000
""",
    "quarter.jpx": "[Detail]\nRotation=-90\n[ColorPalette]\nbUseColorPalette=1\nColorPalette=BlackWhite\n"
                   "[Blur_Sharp]\nbDoBlurSharp=1\nParameter=16384\n",
    "huge.jpx": "[Detail]\nRotation=1e308\nLeft=nan\n[AutoLevel]\nUseAutoKontrast=1\nalBMin=-5\nalBMax=900\n"
                "[BrightnessTrafos]\nContrast=-2147483648\nBrightness=2147483647\nGamma=-2147483647\n"
                "[ColorCorrection]\nAngle=-2147483648\nStretch=1\nStrength=2147483647\n",
    "infinite.jpx": "[Detail]\nRotation=inf\nRight=0.5\n[WhiteBalance]\nbDoWhiteBalance=1\nTargetClr=00ff80\n",
}

folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "sidecar")
os.makedirs(folder, exist_ok=True)
for name, text in SEEDS.items():
    with open(os.path.join(folder, name), "w") as f:
        f.write(text)
