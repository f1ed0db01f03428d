/* Identifiers of the resources, menu commands and controls, shared by the resource
   script and the C++ code (hence plain defines). */
#pragma once

#define IDR_MAINMENU 101
#define IDI_MAINICON 102

#define IDM_OPEN 40001
#define IDM_EXIT 40002
#define IDM_VERSION 40003
#define IDM_SPEED_ULTRAHIGH 40005
#define IDM_SPEED_HIGH 40006
#define IDM_SPEED_NORMAL 40007
#define IDM_SPEED_LOW 40008

#define ID_STATUS 1
#define ID_BUTTON_START 123
#define ID_BUTTON_STOP 124
#define ID_BUTTON_STEP 125
